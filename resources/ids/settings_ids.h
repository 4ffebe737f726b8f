// Ids of the settings layer: the texts of the credentials prompt that web requests show.
#pragma once

namespace ids {

constexpr int IDS_HTTP_AUTH_CAPTION = 43500;  // "Authentication"
constexpr int IDS_HTTP_AUTH_SERVER = 43501;   // "The server %1 asks for a user name and a password (%2)."
constexpr int IDS_HTTP_AUTH_PROXY = 43502;    // "The proxy %1 asks for a user name and a password (%2)."
constexpr int IDS_HTTP_AUTH_USER = 43503;     // "&User name:"
constexpr int IDS_HTTP_AUTH_PASSWORD = 43504; // "&Password:"

}  // namespace ids
