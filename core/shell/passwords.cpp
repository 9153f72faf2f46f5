/*
 * Hashes and checks account passwords with libsodium's crypto_pwhash string form, keeping the
 * empty password as an empty stored string.
 */
#include "core/shell/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace durafin::shell {

namespace {

void ensure_sodium() {
    // The static local runs sodium_init once; a failure is remembered, so every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium初始化失败");
}

}  // namespace

std::string hash_password(const std::string& password) {
    // No hashing for the empty password: "" marks an account without one.
    if (password.empty()) return "";
    ensure_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("内存不足，无法保存口令");
    return out;
}

bool password_matches(const std::string& stored, const std::string& password) {
    // An empty stored form accepts only the empty password; a stored hash never accepts an empty
    // one.
    if (stored.empty()) return password.empty();
    if (password.empty()) return false;
    ensure_sodium();
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

}  // namespace durafin::shell
