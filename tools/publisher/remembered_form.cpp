#include "publisher/remembered_form.h"

#include <QSettings>
#include <QStandardPaths>

namespace zarqenta::publisher {

namespace {

constexpr const char* kGroup = "form";

}  // namespace

PublisherForm RememberedForm() {
  QSettings store(RememberedFormFile(), QSettings::IniFormat);
  store.beginGroup(kGroup);
  std::map<std::string, std::string> keys;
  for (const QString& key : store.childKeys()) {
    keys.emplace(key.toStdString(), store.value(key).toString().toStdString());
  }
  return FormFromKeys(keys);
}

void Remember(const PublisherForm& form) {
  QSettings store(RememberedFormFile(), QSettings::IniFormat);
  store.beginGroup(kGroup);
  store.remove("");  // keys the form no longer has go
  for (const auto& [key, value] : RememberedKeys(form)) {
    store.setValue(QString::fromStdString(key), QString::fromStdString(value));
  }
  store.endGroup();
  store.sync();
}

QString RememberedFormFile() {
  // $XDG_CONFIG_HOME, or ~/.config without it. QSettings' own user-scope INI file would be
  // zarqenta/publisher.ini.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/zarqenta/publisher.conf";
}

}  // namespace zarqenta::publisher
