#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/tcp_client.h"
#include "publish/publisher.h"

namespace vormak::cli {

// The publisher of --publish, its spool opened (--spool, else beside the
// recording or the archive file); none, said on stderr, when the spool
// cannot be used.
std::unique_ptr<Publisher> StartPublishing(const Options& options,
                                           const std::optional<std::string>& recording,
                                           const std::optional<std::string>& archiveFile);

// Waits until the server took every point, publishing failed or a stop
// signal came (the spool synced: what waits goes next time), and says how
// it ended. True unless publishing failed.
bool FinishPublishing(Publisher& publisher, const StopSignals& stop, bool wait);

// --publish with FILEs: each file's beacons, read as the archive reads them.
int PublishFiles(const Options& options);

}  // namespace vormak::cli
