#include "publisher/remembered_form.h"

#include <QSettings>

namespace zarqenta::publisher {

namespace {

constexpr const char* kGroup = "form";
constexpr const char* kOrganisation = "zarqenta";
constexpr const char* kApplication = "publisher";

}  // namespace

PublisherForm RememberedForm() {
  QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kApplication);
  store.beginGroup(kGroup);
  std::map<std::string, std::string> keys;
  for (const QString& key : store.childKeys()) {
    keys.emplace(key.toStdString(), store.value(key).toString().toStdString());
  }
  return FormFromKeys(keys);
}

void Remember(const PublisherForm& form) {
  QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kApplication);
  store.beginGroup(kGroup);
  store.remove("");  // keys the form no longer has go
  for (const auto& [key, value] : RememberedKeys(form)) {
    store.setValue(QString::fromStdString(key), QString::fromStdString(value));
  }
  store.endGroup();
  store.sync();
}

QString RememberedFormFile() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kApplication)
      .fileName();
}

}  // namespace zarqenta::publisher
