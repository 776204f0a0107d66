#include "base/component_contract.h"

#include "base/failure.h"

namespace zarqenta {

namespace {

struct PropertyName {
  std::string_view name;
  Property property;
};

constexpr PropertyName kPropertyNames[] = {
    {"Left", Property::Left},
    {"Top", Property::Top},
    {"Width", Property::Width},
    {"Height", Property::Height},
    {"X1", Property::X1},
    {"Y1", Property::Y1},
    {"X2", Property::X2},
    {"Y2", Property::Y2},
    {"ScaleWidth", Property::ScaleWidth},
    {"ScaleHeight", Property::ScaleHeight},
    {"Name", Property::Name},
    {"Caption", Property::Caption},
    {"Visible", Property::Visible},
    {"Enabled", Property::Enabled},
    {"Index", Property::Index},
    {"MDIChild", Property::MdiChild},
    {"hWnd", Property::WindowHandle},
    {"WindowState", Property::WindowState},
};

constexpr MethodContract kMethods[] = {
    {ControlKind::WebBrowser, "Navigate2", dispid::kNavigate2, 1, 5},
};

// Independent of the locale: bytes outside A-Z, those of UTF-8 sequences included, must match
// exactly.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[noreturn]] void FailNoSuchMember() {
  throw Failure(err::kNoSuchMember);
}

Property Named(std::string_view name) {
  for (const PropertyName& p : kPropertyNames) {
    if (SameMemberName(p.name, name)) return p.property;
  }
  FailNoSuchMember();
}

}  // namespace

bool SameMemberName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

Property WindowProperty(std::string_view name) {
  const Property p = Named(name);
  switch (p) {
    case Property::Left:
    case Property::Top:
    case Property::Width:
    case Property::Height:
    case Property::ScaleWidth:
    case Property::ScaleHeight:
    case Property::Name:
    case Property::Caption:
    case Property::Visible:
    case Property::MdiChild:
    case Property::WindowHandle:
    case Property::WindowState:
      return p;
    // X1 to Y2, Enabled and Index are known names, but only controls have them.
    default:
      FailNoSuchMember();
  }
}

Property ControlProperty(const ControlDesign& control, std::string_view name) {
  const Property p = Named(name);
  const bool line = control.kind == ControlKind::Line;
  switch (p) {
    case Property::Left:
    case Property::Top:
    case Property::Width:
    case Property::Height:
      // A line keeps its end points in the design's left, top, width and height, so answering to
      // these names would pass off X2 as a width.
      if (line) FailNoSuchMember();
      return p;
    case Property::X1:
    case Property::Y1:
    case Property::X2:
    case Property::Y2:
      if (!line) FailNoSuchMember();
      return p;
    case Property::Caption:
      if (control.kind != ControlKind::CommandButton) FailNoSuchMember();
      return p;
    case Property::Index:
      // Index 0 is a real place in a control array; only the -1 of a control outside any array is
      // refused here.
      if (control.index < 0) FailNoSuchMember();
      return p;
    case Property::Name:
    case Property::Visible:
    case Property::Enabled:
      return p;
    default:
      FailNoSuchMember();
  }
}

void CheckWritable(Property property) {
  switch (property) {
    case Property::Name:
    case Property::Index:
    case Property::ScaleWidth:
    case Property::ScaleHeight:
    case Property::MdiChild:
    case Property::WindowHandle:
    case Property::WindowState:
      throw Failure(err::kReadOnlyProperty);
    // Anything not listed above counts as writable, so a new read-only property must be added to
    // the list.
    default:
      return;
  }
}

void CheckMoveArguments(std::size_t count) {
  if (count < 2 || count > 4) throw Failure(err::kWrongArgumentCount);
}

// The component is part of the key: 500 finds Navigate2 for the web browser but fails with 438 for
// the PDF control. The reference returned points into the constant table and stays valid for the
// whole run.
const MethodContract& MethodById(ControlKind component, std::int32_t id) {
  for (const MethodContract& m : kMethods) {
    if (m.component == component && m.dispid == id) return m;
  }
  FailNoSuchMember();
}

const MethodContract& MethodByName(ControlKind component, std::string_view name) {
  for (const MethodContract& m : kMethods) {
    if (m.component == component && SameMemberName(m.name, name)) return m;
  }
  FailNoSuchMember();
}

// Does the same search as MethodByName, but lets a caller probe for a name without having to catch
// a failure.
bool HasMethod(ControlKind component, std::string_view name) {
  for (const MethodContract& m : kMethods) {
    if (m.component == component && SameMemberName(m.name, name)) return true;
  }
  return false;
}

void CheckArguments(const MethodContract& method, std::size_t count) {
  if (count < method.leastArguments || count > method.mostArguments) {
    throw Failure(err::kWrongArgumentCount);
  }
}

}  // namespace zarqenta
