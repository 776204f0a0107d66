#pragma once

// A window of any design whose event handlers record each event and then run what the test
// gave for it. The simulated host's tests, the layout's and the desktop host's use it alike.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/window.h"

namespace zarqenta::testing_support {

class ScriptedForm : public Form {
 public:
  explicit ScriptedForm(WindowDesign design) : design_(std::move(design)) {}
  const WindowDesign& Design() const override { return design_; }

  void Load() override {
    events.push_back("Load");
    if (onLoad) onLoad();
  }
  void Resize() override {
    std::string event = "Resize";
    if (recordClientSize) {
      event.append(" ").append(Me().Get("ScaleWidth").ToText());
      event.append("x").append(Me().Get("ScaleHeight").ToText());
    }
    events.push_back(std::move(event));
    if (onResize) onResize();
  }
  void Unload() override {
    events.push_back("Unload");
    if (onUnload) onUnload();
  }
  void Click(std::string_view control) override {
    events.push_back("Click " + std::string(control));
    if (onClick) onClick(std::string(control));
  }

  std::function<void()> onLoad, onResize, onUnload;
  std::function<void(const std::string&)> onClick;
  // The events in order: "Load", "Resize" (with " <ScaleWidth>x<ScaleHeight>" in twips when
  // recordClientSize is set), "Unload", "Click <control>".
  std::vector<std::string> events;
  bool recordClientSize = false;

 private:
  WindowDesign design_;
};

}  // namespace zarqenta::testing_support
