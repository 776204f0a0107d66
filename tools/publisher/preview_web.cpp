#include "publisher/preview_web.h"

#include <map>
#include <string>
#include <utility>

#include "base/failure.h"
#include "container/embedded_page.h"
#include "web/web_module.h"

namespace zarqenta::publisher {

// The files the engine is asked for under the page scheme. The engine asks on the user-interface
// thread, where the preview also replaces them, and copies what it is given at once: a file
// found is never read after a later replacement.
class ReplaceablePageFiles : public desktop::EmbeddedPageFiles {
 public:
  std::optional<std::span<const std::uint8_t>> Find(const std::string& name) const override {
    const auto found = files_.find(name);
    if (found == files_.end()) return std::nullopt;
    return std::span<const std::uint8_t>(found->second);
  }

  void Replace(std::vector<brand::EmbeddedPageFile> files) {
    files_.clear();
    for (brand::EmbeddedPageFile& file : files) {
      files_.emplace(std::move(file.name), std::move(file.bytes));
    }
  }

 private:
  std::map<std::string, std::vector<std::uint8_t>> files_;
};

std::unique_ptr<PreviewWeb> PreviewWeb::Prepare(QString& why) {
  auto module = std::make_unique<desktop::WebModule>();
  auto files = std::make_unique<ReplaceablePageFiles>();
  ReplaceablePageFiles& served = *files;
  try {
    module->ServeEmbeddedPage(std::move(files));
  } catch (const Failure& failure) {
    why = QString::fromStdString(failure.Description());
    return nullptr;
  }
  return std::unique_ptr<PreviewWeb>(new PreviewWeb(std::move(module), served));
}

PreviewWeb::PreviewWeb(std::unique_ptr<desktop::WebModule> module, ReplaceablePageFiles& files)
    : module_(std::move(module)), files_(files) {}

PreviewWeb::~PreviewWeb() = default;

QWidget* PreviewWeb::NewView(QWidget* parent) {
  return module_->NewView(parent);
}

QUrl PreviewWeb::ServeCarriedPage(std::vector<brand::EmbeddedPageFile> files) {
  const std::string first = files.empty() ? std::string() : files.front().name;
  files_.Replace(std::move(files));
  return QUrl(QString::fromStdString(EmbeddedPageAddress(first)));
}

}  // namespace zarqenta::publisher
