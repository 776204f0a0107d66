// A small recording stand-in for a window or a control, for layout cases that need values the
// simulated host cannot hold (fractions, 562 twips, coordinates far off screen) or that count
// every access. Properties hold whatever is put in; names match in any case.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/host.h"
#include "base/value.h"
#include "support/test_helpers.h"

namespace zarqenta::testing {

using testing_support::Lower;

class LayoutDouble : public Window {
 public:
  LayoutDouble() = default;
  explicit LayoutDouble(std::string name) { Put("Name", Value::Text(std::move(name))); }

  // Gives a property a value (a number as a Single, as the host delivers geometry).
  LayoutDouble& Put(std::string_view property, Value v) {
    props_[Lower(property)] = std::move(v);
    return *this;
  }
  LayoutDouble& Put(std::string_view property, double v) {
    return Put(property, Value::Single(static_cast<float>(v)));
  }
  LayoutDouble& Geometry(double left, double top, double width, double height) {
    return Put("Left", left).Put("Top", top).Put("Width", width).Put("Height", height);
  }
  LayoutDouble& Ends(double x1, double y1, double x2, double y2) {
    line = true;
    return Put("X1", x1).Put("Y1", y1).Put("X2", x2).Put("Y2", y2);
  }
  void Remove(std::string_view property) { props_.erase(Lower(property)); }

  bool Has(std::string_view property) const { return props_.count(Lower(property)) != 0; }
  const Value& At(std::string_view property) const { return props_.at(Lower(property)); }
  double Number(std::string_view property) const { return At(property).ToNumber(); }

  Value Get(std::string_view property) override {
    const std::string key = Lower(property);
    reads.push_back(key);
    if (onGet) onGet(key);
    if (failGet.count(key) != 0) throw Failure(failNumber);
    auto it = props_.find(key);
    if (it == props_.end()) throw Failure(err::kNoSuchMember);
    return it->second;
  }

  void Set(std::string_view property, const Value& v) override {
    const std::string key = Lower(property);
    if (failSet.count(key) != 0) throw Failure(failNumber);
    if (props_.find(key) == props_.end()) throw Failure(err::kNoSuchMember);
    writes.emplace_back(key, v);
    props_[key] = v;
    if (onSet) onSet(key);
  }

  Value Call(std::string_view method, std::span<const Value> args) override {
    if (Lower(method) != "move" || args.size() < 2 || args.size() > 4) {
      throw Failure(err::kNoSuchMember);
    }
    if (refuseMove.count(args.size()) != 0) throw Failure(err::kInvalidProperty);
    if (onMove) onMove();
    std::vector<std::int32_t> numbers;
    static constexpr std::string_view kOrder[] = {"Left", "Top", "Width", "Height"};
    for (std::size_t i = 0; i < args.size(); ++i) {
      numbers.push_back(args[i].AsInt32());
      Put(kOrder[i], args[i].ToNumber());
    }
    moves.push_back(std::move(numbers));
    return {};
  }

  Value Invoke(std::int32_t, std::span<const Value>) override { throw Failure(err::kNoSuchMember); }
  bool IsLine() const override { return line; }

  std::vector<Object*> Controls() override {
    if (failControls) throw Failure(failNumber);
    return controls;
  }
  Object& Control(std::string_view name) override {
    for (Object* c : controls) {
      if (Lower(c->Get("Name").ToText()) == Lower(name)) return *c;
    }
    throw Failure(err::kNoSuchMember);
  }

  // Knobs.
  bool line = false;
  std::set<std::string> failGet;     // lower-case names whose read fails
  std::set<std::string> failSet;     // lower-case names whose write fails
  std::set<std::size_t> refuseMove;  // argument counts of "Move" that are refused
  bool failControls = false;
  int failNumber = 5;
  std::vector<Object*> controls;
  std::function<void(const std::string&)> onGet;  // before a read
  std::function<void(const std::string&)> onSet;  // after a write
  std::function<void()> onMove;                   // before a Move is applied

  // Record.
  std::vector<std::string> reads;
  std::vector<std::pair<std::string, Value>> writes;
  std::vector<std::vector<std::int32_t>> moves;

 private:
  std::map<std::string, Value> props_;
};

// A window whose client area follows its outer size, the frame taking a fixed amount.
class FramedWindowDouble : public LayoutDouble {
 public:
  FramedWindowDouble(std::string name, double width, double height, double frameWidth = 120,
                     double frameHeight = 450)
      : LayoutDouble(std::move(name)), frameWidth_(frameWidth), frameHeight_(frameHeight) {
    Put("Left", 0.0).Put("Top", 0.0).Put("Visible", Value::Boolean(true));
    Put("MDIChild", Value::Boolean(false)).Put("WindowState", Value::Int16(0));
    Put("Width", width).Put("Height", height);
    Follow();
  }

  void Set(std::string_view property, const Value& v) override {
    LayoutDouble::Set(property, v);
    Follow();
    const std::string key = Lower(property);
    if ((key == "width" || key == "height") && onResize) onResize();
  }

  // Changes the outer size as the user would, without raising anything.
  void SizeTo(double width, double height) {
    Put("Width", width).Put("Height", height);
    Follow();
  }

  std::function<void()> onResize;  // the resize event a size write raises

 private:
  void Follow() {
    Put("ScaleWidth", Number("Width") - frameWidth_);
    Put("ScaleHeight", Number("Height") - frameHeight_);
  }
  double frameWidth_;
  double frameHeight_;
};

}  // namespace zarqenta::testing
