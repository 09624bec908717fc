// SPDX-License-Identifier: GPL-3.0-or-later
// Compile all of this script as it streams in (src/page/CMakeLists.txt).
//# allFunctionsCalledOnLoad
