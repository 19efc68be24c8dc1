#pragma once

#include <string>
#include <string_view>

// Texts that reach a log can carry login tickets and tokens: message bodies,
// gateway envelopes, datagrams. log_mask_secrets returns the text with the
// value of every secret member replaced by "***": members named "tgt" or
// "sso_tgt" and members whose name holds "token" (any case). Members are
// found in JSON text, also in JSON written as a string inside other JSON
// (\"tgt\":\"...\"), and in any bytes around it (a serialised body); a
// string value cut short is closed after its mask. Text without such a
// member comes back unchanged.
std::string log_mask_secrets(std::string_view text);

// Whether a member of that name holds a secret.
bool log_is_secret_name(std::string_view name);
