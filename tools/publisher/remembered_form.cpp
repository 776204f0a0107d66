#include "publisher/remembered_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace zarqenta::publisher {

namespace {

constexpr const char* kGroup = "form";

constexpr QFileDevice::Permissions kOwnerOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFileDevice::ExeOwner;

// The folders up to the file's, made as the owner's alone where they are missing (an existing
// configuration folder of the user's is left as it is).
void MakeFolders(const QString& folder) {
  if (QFileInfo::exists(folder)) return;
  MakeFolders(QFileInfo(folder).absolutePath());
  if (QDir().mkdir(folder)) QFile::setPermissions(folder, kOwnerOnlyFolder);
}

}  // namespace

void KeepRememberedFormPrivate() {
  const QString file = RememberedFormFile();
  const QString folder = QFileInfo(file).absolutePath();
  if (QFileInfo::exists(folder)) QFile::setPermissions(folder, kOwnerOnlyFolder);
  if (QFileInfo::exists(file)) QFile::setPermissions(file, kOwnerOnlyFile);
}

PublisherForm RememberedForm() {
  KeepRememberedFormPrivate();
  QSettings store(RememberedFormFile(), QSettings::IniFormat);
  store.beginGroup(kGroup);
  std::map<std::string, std::string> keys;
  for (const QString& key : store.childKeys()) {
    keys.emplace(key.toStdString(), store.value(key).toString().toStdString());
  }
  return FormFromKeys(keys);
}

void Remember(const PublisherForm& form) {
  // Made private before QSettings writes, which then keeps the file's permissions.
  MakeFolders(QFileInfo(RememberedFormFile()).absolutePath());
  KeepRememberedFormPrivate();
  QSettings store(RememberedFormFile(), QSettings::IniFormat);
  store.beginGroup(kGroup);
  store.remove("");  // keys the form no longer has go
  for (const auto& [key, value] : RememberedKeys(form)) {
    store.setValue(QString::fromStdString(key), QString::fromStdString(value));
  }
  store.endGroup();
  store.sync();
  KeepRememberedFormPrivate();
}

QString RememberedFormFile() {
  // $XDG_CONFIG_HOME, or ~/.config without it. QSettings' own user-scope INI file would be
  // zarqenta/publisher.ini.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/zarqenta/publisher.conf";
}

}  // namespace zarqenta::publisher
