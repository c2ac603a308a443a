#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "satnogs/sids.h"

namespace vormak::cli {

// --archive A --fetch-satnogs: the mission's frames from SatNOGS DB into
// the archive.
int FetchFromSatnogs(const Options& options);

// The forwarder of --sids, its spool opened (--sids-spool, else beside
// `beside`, else in the user's state folder); none, said on stderr, when the
// spool cannot be used.
std::unique_ptr<SidsForwarder> StartForwarding(const Options& options,
                                               const std::optional<std::string>& beside);
// --sids with FILEs: each KISS log's mission beacons forwarded.
int ForwardFiles(const Options& options);

}  // namespace vormak::cli
