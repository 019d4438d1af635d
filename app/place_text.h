#pragma once

#include <QString>

#include "categories.h"

// A row's tooltip: why its place holds nothing, when it cannot, then the folders it covers, one a line.
QString place_tooltip(const junk::Place& place);
