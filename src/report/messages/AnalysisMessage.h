// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the analysis of pictures could not do, in the user's words (the catalog's), for
// `cuchilla-report photos` and the web page's camera panel alike.
#include <string>
#include <utility>
#include <vector>

#include "analysis/Analysis.h"

namespace cuchilla::report {

// The message of `error`, translated: the picture it names by its file (`files`, in the
// order analysed, or `referenceFile` for the reference), the knife positions that would
// help as `from` and `to` (written as the caller writes its numbers) in `unit`.
std::string analysisMessage(const analysis::AnalysisError& error,
                            const std::vector<std::string>& files, const std::string& referenceFile,
                            const std::string& from, const std::string& to,
                            const std::string& unit);

// Why a picture was flagged (what its checks found), translated; empty when it was not.
std::string pictureCheckMessage(const analysis::PictureCheck& check);

}  // namespace cuchilla::report
