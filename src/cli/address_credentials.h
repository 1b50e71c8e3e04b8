#pragma once

#include <string>

namespace zorvan::cli {

// "http://user:password@host/..." as the request sends it: the address
// without them, and "Authorization: Basic ..." (empty when there were
// none). The address is what logs and messages show, so the password never
// reaches them.
struct Credentials {
    std::string address;
    std::string header;
};
Credentials takeCredentials(const std::string& address);

}  // namespace zorvan::cli
