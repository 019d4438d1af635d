#pragma once

#include <QString>

#include "row_outcome.h"

// A row's tooltip: why its place holds nothing, when it cannot (the rule and the folder it met), then the
// folders it covers, one a line.
QString place_tooltip(const junk::RowOutcome& outcome);
