// A settings file that cannot be parsed is kept aside at start and the
// defaults are used; it is never written back as escaped garbage.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace {

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path()); }

    QString FilePath() const { return m_dir.path() + QStringLiteral("/Halvernik/Vorneth.conf"); }
    void WriteFile(const QByteArray& bytes) const
    {
        QFile::remove(FilePath());
        QDir().mkpath(m_dir.path() + QStringLiteral("/Halvernik"));
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QSettings Store() { return QSettings(QStringLiteral("Halvernik"), QStringLiteral("Vorneth")); }

    QTemporaryDir m_dir;
};

TEST_F(SettingsStoreTest, AnUnparsableFileIsKeptAsideAndTheDefaultsAreUsed)
{
    // An unclosed section header: the settings parser gives up on the file.
    const QByteArray garbage = QByteArray("[Protocol\nCOM Port=3\n\x01\x02\x03[[[=\n") + QByteArray(2000, '\xff');
    WriteFile(garbage);
    // (No store is opened before: Qt keeps a file it has parsed for the
    // process, and reports the fault to the first reader only.)

    const QString message = SetAsideUnreadableSettings();
    EXPECT_EQ(message, QStringLiteral("The settings file could not be read; it was kept as ") + FilePath() +
                           QStringLiteral(".broken and the defaults are used."));
    EXPECT_FALSE(QFile::exists(FilePath()));
    QFile kept(FilePath() + QStringLiteral(".broken"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage) << "kept byte for byte";

    // The store starts empty, and what is saved now is a clean file.
    {
        QSettings settings = Store();
        EXPECT_EQ(settings.status(), QSettings::NoError);
        EXPECT_FALSE(ReadStoredNumber(settings, SettingsKeys::COM_PORT).has_value());
        settings.beginGroup(QString::fromLatin1(SettingsKeys::GROUP));
        EXPECT_FALSE(ReadStoredNumber(settings, SettingsKeys::COM_PORT).has_value());
        settings.setValue(QString::fromLatin1(SettingsKeys::COM_PORT), 4);
    }
    QFile saved(FilePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("[Protocol]\nCOM%20Port=4\n"));
    // Started again: nothing more to set aside.
    EXPECT_TRUE(SetAsideUnreadableSettings().isEmpty());
}

TEST_F(SettingsStoreTest, AReadableOrMissingFileIsLeftAsItIs)
{
    EXPECT_TRUE(SetAsideUnreadableSettings().isEmpty());
    WriteFile("[Protocol]\nCOM%20Port=3\n");
    EXPECT_TRUE(SetAsideUnreadableSettings().isEmpty());
    EXPECT_TRUE(QFile::exists(FilePath()));
    EXPECT_FALSE(QFile::exists(FilePath() + QStringLiteral(".broken")));
}

}  // namespace
