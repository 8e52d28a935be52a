// Index lookups of a module's parameters. The list is short (at most a few
// hundred entries), so walking it is cheap enough.
#include <iterator>

#include "definitions/Definitions.h"

ParameterDef* ModuleDef::GetParameter(int32_t index)
{
    return const_cast<ParameterDef*>(static_cast<const ModuleDef*>(this)->GetParameter(index));
}

const ParameterDef* ModuleDef::GetParameter(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= parameters.size())
        return nullptr;
    return &*std::next(parameters.begin(), index);
}

int32_t ModuleDef::IndexOfParameter(const ParameterDef* parameter) const
{
    int32_t index = 0;
    for (const ParameterDef& p : parameters) {
        if (&p == parameter)
            return index;
        ++index;
    }
    return -1;
}
