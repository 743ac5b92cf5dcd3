#pragma once

#include "support/EditorFixture.h"

#include "editor/StripTables.h"
#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"

#include <gtest/gtest.h>

namespace vesk::test
{
// The editor fixture, opened by each test once it has set the strips'
// parameters up.
class StripWiringTest : public EditorTest
{
protected:
    StripWiringTest() : EditorTest(Opening::byTest) {}
};
} // namespace vesk::test
