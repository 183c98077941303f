// SPDX-License-Identifier: MIT
#pragma once

#include "line/LineResult.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rfbind {

/// Where a station on a line gets its numbers and sends its attempts: section [Line] of
/// "Line.ini" in the station's working folder (kept apart from TX.ini, the product recipe
/// supervisors copy between stations).
///
/// ```
/// [Line]
/// Database=postgresql://station:secret@line-server/rfbind
/// Station=station-3
/// Product=mouse-a
/// BlockSize=50
/// ```
/// Station defaults to the host name, Product to a name the station derives from its recipe,
/// BlockSize (numbers leased at a time) to 50. Values are taken whole, semicolons included,
/// as in TX.ini; comments go on lines of their own.
struct LineConfig {
    static constexpr std::int32_t kDefaultBlockSize = 50;
    static constexpr std::int32_t kMaxBlockSize = 100000;

    std::string database;   ///< a PostgreSQL connection URI (postgresql:// or postgres://)
    std::string station;    ///< this station's name on the line; never empty after `load`
    std::string product;    ///< the pool numbers are drawn from; empty: the station derives it
    std::int32_t blockSize = kDefaultBlockSize;
    /// What the station should tell at start-up without refusing, e.g. a password in a file
    /// others may read.
    std::vector<std::string> warnings;

    /// Reads `file`. Nothing (an empty optional) when the file does not exist: no line is
    /// configured and the station numbers on its own. Every other problem is an error of kind
    /// `Config` that names the file, the line or key and what is wrong: a file that cannot be
    /// read, a line that is neither a section, a key=value pair nor a comment, no [Line]
    /// section, no or an unusable Database, a BlockSize that is not a whole number in range.
    /// Never falls back to local numbering silently.
    static LineResult<std::optional<LineConfig>> load(const std::filesystem::path& file);

    /// Nothing when `uri` is a connection URI libpq accepts, else why not. Used for Line.ini
    /// and for a database given on the command line.
    static std::optional<std::string> checkDatabaseUri(std::string_view uri);

    /// This machine's host name ("station" when it has none).
    static std::string hostName();

    /// The pool name a station uses when Line.ini names none: the receiver's USB ID and the
    /// fixed parts of both serial numbers, e.g. "1D57:0001/4142/4142" ("-" for a part that is
    /// off), so stations running the same product share one pool without being told.
    static std::string derivedProduct(std::uint16_t vendorId, std::uint16_t productId,
                                      std::string_view rxFixedPart,
                                      std::string_view txFixedPart);
};

} // namespace rfbind
