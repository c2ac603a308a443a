#pragma once

#include <memory>
#include <string>

#include "publish/publisher.h"

namespace vormak {

// Credentials from the environment only: INFLUX_TOKEN for the v2 form,
// INFLUX_USERNAME and INFLUX_PASSWORD for 1.x.
struct Credentials {
  std::string username;
  std::string password;
  std::string token;
};
Credentials CredentialsFromEnvironment();

// HTTP(S) through libcurl, the system's certificates checked. One
// connection kept open between requests.
std::unique_ptr<HttpClient> MakeCurlClient(const PublishTarget& target, Credentials credentials);

}  // namespace vormak
