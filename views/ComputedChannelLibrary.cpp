/*
 * Keeps a list of computed channel definitions in memory and mirrors it into a QSettings array.
 * The constructor reads the array once. Keep and Remove change the list and then rewrite the whole
 * array through Store. With null settings the list lives only in memory.
 */
#include "views/ComputedChannelLibrary.h"

#include <QSettings>

#include <algorithm>
#include <variant>

#include "platform/SettingsKeys.h"

namespace {

constexpr int AUTO_DECIMALS = -1;

}  // namespace

CComputedChannelLibrary::CComputedChannelLibrary(QSettings* pSettings) : m_pSettings(pSettings)
{
    if (!m_pSettings)
        return;
    const int count = m_pSettings->beginReadArray(QLatin1String(SettingsKeys::COMPUTED_GROUP));
    for (int i = 0; i < count; ++i) {
        m_pSettings->setArrayIndex(i);
        ComputedChannelDef def;
        def.name = m_pSettings->value(QLatin1String(SettingsKeys::COMPUTED_NAME)).toString().toStdString();
        def.unit = m_pSettings->value(QLatin1String(SettingsKeys::COMPUTED_UNIT)).toString().toStdString();
        const int decimals = m_pSettings->value(QLatin1String(SettingsKeys::COMPUTED_DECIMALS), AUTO_DECIMALS).toInt();
        // A negative or missing count of decimals means auto, and decimals is left unset.
        if (decimals >= 0)
            def.decimals = decimals;
        def.expression = m_pSettings->value(QLatin1String(SettingsKeys::COMPUTED_EXPRESSION)).toString().toStdString();
        // Rows that lack a name or an expression are dropped while reading.
        if (!def.name.empty() && !def.expression.empty())
            m_entries.push_back(std::move(def));
    }
    m_pSettings->endArray();
}

void CComputedChannelLibrary::Keep(const ComputedChannelDef& def)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const ComputedChannelDef& entry) { return entry.name == def.name; });
    // An entry of the same name is overwritten where it stands, so the list keeps its order.
    if (it != m_entries.end())
        *it = def;
    else
        m_entries.push_back(def);
    Store();
}

void CComputedChannelLibrary::Remove(const std::string& name)
{
    // Removes every entry of that name. An unknown name leaves the list unchanged, but the list is
    // still stored.
    std::erase_if(m_entries, [&](const ComputedChannelDef& entry) { return entry.name == name; });
    Store();
}

std::vector<ComputedChannelDef> CComputedChannelLibrary::OfferedFor(const LogData& log) const
{
    std::vector<ComputedChannelDef> offered;
    for (const ComputedChannelDef& def : m_entries) {
        const bool bTaken = std::any_of(log.channels.begin(), log.channels.end(),
                                        [&](const LogChannel& channel) { return channel.name == def.name; });
        // Compile yields either an expression or an error, and only an entry that compiles against
        // this log's channels is offered.
        if (!bTaken && std::holds_alternative<CChannelExpression>(
                           CChannelExpression::Compile(def.expression, LogChannelResolver(log))))
            offered.push_back(def);
    }
    return offered;
}

void CComputedChannelLibrary::Store() const
{
    if (!m_pSettings)
        return;
    // The old group is cleared first, so rows from a longer earlier list do not linger past the
    // new count.
    m_pSettings->remove(QLatin1String(SettingsKeys::COMPUTED_GROUP));
    m_pSettings->beginWriteArray(QLatin1String(SettingsKeys::COMPUTED_GROUP), static_cast<int>(m_entries.size()));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const ComputedChannelDef& def = m_entries[i];
        m_pSettings->setArrayIndex(static_cast<int>(i));
        m_pSettings->setValue(QLatin1String(SettingsKeys::COMPUTED_NAME), QString::fromStdString(def.name));
        m_pSettings->setValue(QLatin1String(SettingsKeys::COMPUTED_UNIT), QString::fromStdString(def.unit));
        m_pSettings->setValue(QLatin1String(SettingsKeys::COMPUTED_DECIMALS), def.decimals.value_or(AUTO_DECIMALS));
        m_pSettings->setValue(QLatin1String(SettingsKeys::COMPUTED_EXPRESSION), QString::fromStdString(def.expression));
    }
    m_pSettings->endArray();
    // The settings are flushed to storage at once instead of being left for QSettings to write
    // later.
    m_pSettings->sync();
}
