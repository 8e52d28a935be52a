#include "auxinputs/MtsDriver.h"

#include "auxinputs/MtsSerialDriver.h"

#include <mutex>
#include <utility>

namespace {

// The one place another driver is "registered", as the component registry is
// on systems that have the vendor's driver.
std::mutex g_factoryMutex;
MtsDriverFactory g_factory;

}  // namespace

std::unique_ptr<IMtsDriver> CreateMtsDriver()
{
    MtsDriverFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    if (factory)
        return factory();
    return std::make_unique<CMtsSerialDriver>();
}

MtsDriverFactory SetMtsDriverFactory(MtsDriverFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    std::swap(g_factory, factory);
    return factory;
}
