#pragma once

// The settings the publisher used last, kept between runs in
// $XDG_CONFIG_HOME/zarqenta/publisher.conf. Never a password: the form holds none, but it names
// the signing key's path and the publisher's addresses, so the file is the owner's alone (0600)
// in a folder of the owner's alone (0700): set after each write, and made so when the form is
// read at the start, for a file an earlier publisher left readable.

#include <QString>

#include "publisher/publisher_form.h"

namespace zarqenta::publisher {

PublisherForm RememberedForm();
void Remember(const PublisherForm& form);
// The file and its folder made the owner's alone, where they exist.
void KeepRememberedFormPrivate();
// Where they are kept.
QString RememberedFormFile();

}  // namespace zarqenta::publisher
