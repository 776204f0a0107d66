/*
 * Both calls return at once, leaving lock file and windows untouched.
 */
#include "instance_raise.h"

void zarqenta::desktop::PublishInstanceWindow(const std::string&, const QWidget&) {}
void zarqenta::desktop::RaiseWindowOfInstance(const std::string&) {}
