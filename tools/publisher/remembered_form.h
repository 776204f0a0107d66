#pragma once

// The settings the publisher used last, kept between runs in
// $XDG_CONFIG_HOME/zarqenta/publisher.conf. Never a password: the form holds none.

#include <QString>

#include "publisher/publisher_form.h"

namespace zarqenta::publisher {

PublisherForm RememberedForm();
void Remember(const PublisherForm& form);
// Where they are kept.
QString RememberedFormFile();

}  // namespace zarqenta::publisher
