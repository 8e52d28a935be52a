/*
 * Turns the skipped definitions files into reason texts and shows them in one warning box at
 * start, unless every reason is already on the list the user dismissed. The remembered list is
 * read and written under the same group and key. Ticking the box's check box stores the whole
 * current list in place of the old one, so a reason that no longer occurs is forgotten and any new
 * one brings the box back.
 */
#include "app/SkippedDefinitions.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QSettings>

#include "definitions/Definitions.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "views/UiText.h"

namespace {

QStringList DismissedReasons()
{
    // The group and key are read as one "group/key" path, the same place DismissReasons reaches
    // through beginGroup.
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    return settings.value(QStringLiteral("%1/%2").arg(QString::fromLatin1(SettingsKeys::DEFINITIONS_GROUP),
                                                      QString::fromLatin1(SettingsKeys::DISMISSED_PROBLEMS)))
        .toStringList();
}

void DismissReasons(const QStringList& reasons)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(SettingsKeys::DEFINITIONS_GROUP));
    settings.setValue(QString::fromLatin1(SettingsKeys::DISMISSED_PROBLEMS), reasons);
}

}  // namespace

QStringList SkippedDefinitionReasons(const DefinitionSources& sources)
{
    QStringList reasons;
    for (const DefinitionFileProblem& problem : sources.skipped)
        reasons << QString::fromStdString(problem.Text(problem.path));
    return reasons;
}

bool ShowSkippedDefinitions(QWidget* pOwner, const DefinitionSources& sources)
{
    const QStringList reasons = SkippedDefinitionReasons(sources);
    if (reasons.isEmpty())
        return false;
    // A reason that is new, or changed with an edit of its file, is news.
    const QStringList dismissed = DismissedReasons();
    bool bAllDismissed = true;
    for (const QString& reason : reasons)
        bAllDismissed = bAllDismissed && dismissed.contains(reason);
    if (bAllDismissed)
        return false;

    QStringList shown;
    for (const DefinitionFileProblem& problem : sources.skipped)
        shown << QString::fromStdString(problem.Text());
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(UiText::DEFINITIONS_CAPTION),
                    QString::fromLatin1(UiText::DEFINITIONS_SKIPPED), QMessageBox::Ok, pOwner);
    box.setObjectName(QStringLiteral("skippedDefinitions"));
    // The reasons quote the files: no markup of theirs may take effect.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(shown.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                           QString::fromLatin1(UiText::DEFINITIONS_SKIPPED_HINT));
    auto* pDoNotShow = new QCheckBox(QString::fromLatin1(UiText::DEFINITIONS_DO_NOT_SHOW), &box);
    box.setCheckBox(pDoNotShow);
    box.exec();
    // Closing the box without ticking leaves the stored list as it was, so the same reasons show
    // the box again at the next start.
    if (pDoNotShow->isChecked())
        DismissReasons(reasons);
    return true;
}
