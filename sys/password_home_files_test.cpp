#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "sys/password_home.h"

namespace tovikka {
namespace {

// The line of /etc/passwd gives the home that the name service gives for a local user (the
// tests run as one).
TEST(PasswordHomeFilesTest, FindsTheHomeOfThisUserAsTheNameServiceDoes) {
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->pw_dir[0], '/');
  EXPECT_EQ(PasswordHome(), std::string(entry->pw_dir));
}

}  // namespace
}  // namespace tovikka
