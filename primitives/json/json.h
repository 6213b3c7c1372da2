// The JSON engine in one include: generic values, the compact writer, the
// text reader, the list readers and the record framework.
#pragma once

#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/value.h"
#include "primitives/json/value_reader.h"
#include "primitives/json/writer.h"
