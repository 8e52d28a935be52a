// The user's computed channels kept for other logs: each is offered for
// every log that has the channels its expression uses. Stored in the
// settings it is handed (SettingsKeys::COMPUTED_GROUP); with none it lives as
// long as the object.
#pragma once

#include <vector>

#include "logfile/ComputedChannel.h"

class QSettings;

class CComputedChannelLibrary {
public:
    // Reads the entries stored in pSettings; not owned, may be null.
    explicit CComputedChannelLibrary(QSettings* pSettings = nullptr);

    const std::vector<ComputedChannelDef>& Entries() const { return m_entries; }
    // Keeps the channel, in place of one of the same name, and stores the
    // library.
    void Keep(const ComputedChannelDef& def);
    void Remove(const std::string& name);

    // The entries the log can compute: its channels hold every name they
    // use, and none of its channels has their name yet.
    std::vector<ComputedChannelDef> OfferedFor(const LogData& log) const;

private:
    void Store() const;

    QSettings* m_pSettings = nullptr;
    std::vector<ComputedChannelDef> m_entries;
};
