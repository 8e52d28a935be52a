// The embedded definitions, loaded once per test binary, and look-ups of the
// records that tests name.
#pragma once

#include <string>

#include "definitions/Definitions.h"

inline DefinitionDatabase& EmbeddedDatabase()
{
    static DefinitionDatabase db;
    static const bool bLoaded = db.LoadFromResource(206);
    (void)bLoaded;
    return db;
}

// The ECU module of the first embedded vehicle ("Legacy SS").
inline ModuleDef& FirstEmbeddedModule()
{
    return EmbeddedDatabase().vehicles.front().modules.front();
}

// The first parameter of the module with that name; none when there is none.
inline ParameterDef* FindParameter(ModuleDef& module, const std::u16string& name)
{
    for (ParameterDef& p : module.parameters)
        if (p.name == name)
            return &p;
    return nullptr;
}
