// Account passwords are kept as salted hashes; an empty password means "no password".
#pragma once

#include <string>

namespace durafin::shell {

// The stored form of a password: "" for no password, otherwise a salted Argon2id hash.
std::string hash_password(const std::string& password);

// True when `password` is the one whose stored form is `stored`.
bool password_matches(const std::string& stored, const std::string& password);

}  // namespace durafin::shell
