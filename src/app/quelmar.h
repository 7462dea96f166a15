#pragma once

#include <QApplication>
#include <QImage>

// The application object. It carries the version data and nothing else: every event
// takes Qt's default course.
class Quelmar final : public QApplication
{
    Q_OBJECT

public:
    static constexpr int MajorVersion = 1;
    static constexpr int MinorVersion = 4;
    static constexpr int BugVersion = 2;
    static constexpr int NonReleaseVersion = 0;
    enum class Stage { Development = 0, Alpha = 1, Beta = 2, Final = 3 };
    static constexpr Stage StageCode = Stage::Final;
    static constexpr const char* ShortVersion = "1.4.2 - 02. Apr. 2023";
    static constexpr const char* LongVersion = QUELMAR_MAKER_URL;
    static constexpr const char* PackageInfo = "Quelmar Progr. for Panasonic Ethernet Devices";

    Quelmar(int& argc, char** argv);
    Q_DISABLE_COPY_MOVE(Quelmar)

    // The text the about box shows: the short version text with its release date.
    QString versionText() const;
};

// The running application object.
Quelmar* App();

// The 100 x 100 application image, read once from "Quelmarico100.png" beside the
// executable. A null image when the file is missing or unreadable; then the next call
// tries again.
QImage AppIconImage();
