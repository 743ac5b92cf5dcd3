// Every processor a test builds behaves as the deliverables' do: startup
// files applied, the instrument's own editor.
#include "editor/VeskServices.h"

#include <gtest/gtest.h>

namespace
{
class VeskServicesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { installVeskServices(); }
};

[[maybe_unused]] const auto* const servicesEnvironment =
    ::testing::AddGlobalTestEnvironment(new VeskServicesEnvironment);
} // namespace
