// The bundled assets: every file the app names is in the resources and is usable by what plays or draws it.

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>
#include <rlottie.h>

#include <cctype>
#include <memory>
#include <string>

namespace {

// A test name from an asset path or stem: the letters and digits of its file name without the extension.
std::string caseName(const ::testing::TestParamInfo<const char*>& info)
{
    // The stem is kept after the last '/' and cut at the first '.', with only letters and digits
    // kept. "assets/animations/red-cross.json" gives "redcross". For a bare stem, find_last_of
    // returns npos and npos + 1 wraps to 0, so the whole string is kept: "amber_alert" gives
    // "amberalert".
    std::string file = info.param;
    file = file.substr(file.find_last_of('/') + 1);
    file = file.substr(0, file.find('.'));
    std::string name;
    for (const char c : file) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    }
    return name;
}

QByteArray readResource(const QString& path)
{
    // The ":/" prefix reads from the compiled-in Qt resources. A missing resource and an empty
    // file both come back empty, and callers treat empty as missing.
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// --- animations ---------------------------------------------------------------------------------------------------

const char* const animationPaths[] = {
    "assets/animations/explosion.json",    "assets/animations/tick.json",        "assets/animations/wastebin.json",
    "assets/animations/red-cross.json",    "assets/animations/thumbs-up.json",   "assets/animations/moving-truck.json",
    "assets/animations/moving-arrow.json", "assets/animations/moving-file.json",
};

class AnimationAsset : public ::testing::TestWithParam<const char*> {};

TEST_P(AnimationAsset, LoadsWithRlottiePlaysBrieflyAndDrawsSomething)
{
    const QString path = QString::fromUtf8(GetParam());
    const QByteArray json = readResource(path);
    ASSERT_FALSE(json.isEmpty()) << "missing resource " << GetParam();

    // rlottie returns null when the JSON isn't a usable animation. The path serves as the cache
    // key and the final false turns caching off.
    std::unique_ptr<rlottie::Animation> animation =
        rlottie::Animation::loadFromData(json.toStdString(), GetParam(), "", false);
    ASSERT_NE(animation, nullptr) << GetParam() << " does not load";

    size_t width = 0;
    size_t height = 0;
    animation->size(width, height);
    ASSERT_GT(width, 0u);
    ASSERT_GT(height, 0u);
    // Every completion, deletion and move waits for the whole animation.
    EXPECT_GE(animation->duration(), 0.8);
    EXPECT_LE(animation->duration(), 1.6);

    // The middle frame shows something: a file that parses but draws nothing would be a silent failure.
    QImage frame(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(frame.bits()), width, height, size_t(frame.bytesPerLine()));
    // For a 60-frame animation this renders frame 30.
    animation->renderSync(animation->totalFrame() / 2, surface);
    int opaque = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            opaque += qAlpha(line[x]) > 128 ? 1 : 0;
    }
    // More than 2% of the area must be drawn: a 200x200 animation needs over 800 such pixels.
    EXPECT_GT(opaque, int(width * height) / 50) << GetParam() << " draws almost nothing at its middle frame";
}

INSTANTIATE_TEST_SUITE_P(Assets, AnimationAsset, ::testing::ValuesIn(animationPaths), caseName);

// --- alarm sounds -------------------------------------------------------------------------------------------------

const char* const soundStems[] = {
    "amber_alert", "chordal", "clock_beep", "eas_alarm", "klaxon", "shop_door", "slots_payout", "vintage_horn",
};

class SoundAsset : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundAsset, IsAShortPcmWave)
{
    const QByteArray wav = readResource(QStringLiteral("assets/sounds/%1.wav").arg(QString::fromUtf8(GetParam())));
    // 44 bytes is the smallest plain PCM wave: a 12-byte RIFF header, a 24-byte fmt chunk and an
    // 8-byte data header. Asserting this first keeps the fixed-offset reads below inside the
    // buffer.
    ASSERT_GE(wav.size(), 44) << "missing or truncated sound " << GetParam();
    EXPECT_EQ(wav.mid(0, 4), "RIFF");
    // The RIFF size excludes its 8-byte id and size field, so a 100000-byte file must say 99992.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    ASSERT_EQ(wav.mid(12, 4), "fmt ");

    // The fmt body starts at 20, after the RIFF header and the fmt chunk's id and size. It holds
    // the format tag (1 for PCM) at +0, channels at +2, the sample rate at +4, the byte rate at +8
    // and bits per sample at +14.
    const char* fmt = wav.constData() + 20;
    EXPECT_EQ(qFromLittleEndian<quint16>(fmt), 1) << "not PCM";
    const quint16 channels = qFromLittleEndian<quint16>(fmt + 2);
    const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
    const quint32 bytesPerSecond = qFromLittleEndian<quint32>(fmt + 8);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(fmt + 14), 16);
    EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;

    // The fmt chunk's size at offset 16 gives 20 + 16 = 36 for plain PCM. The data chunk must come
    // right after it, so any chunk placed between them fails the "data" check.
    const int dataAt = 20 + int(qFromLittleEndian<quint32>(wav.constData() + 16));
    ASSERT_LE(dataAt + 8, wav.size());
    EXPECT_EQ(wav.mid(dataAt, 4), "data");
    const quint32 dataBytes = qFromLittleEndian<quint32>(wav.constData() + dataAt + 4);
    // The data must run exactly to the end of the file, with nothing trailing.
    EXPECT_EQ(dataBytes, quint32(wav.size() - dataAt - 8));
    // With mono 16-bit audio at 44100 Hz the byte rate is 88200, so 176400 data bytes last 2.0
    // seconds.
    const double seconds = double(dataBytes) / bytesPerSecond;
    EXPECT_GE(seconds, 1.0);
    EXPECT_LE(seconds, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Assets, SoundAsset, ::testing::ValuesIn(soundStems), caseName);

// --- icons --------------------------------------------------------------------------------------------------------

const char* const iconPaths[] = {
    "assets/icon/list-icon-todo.png",        "assets/icon/list-icon-todo-sequence-member.png",
    "assets/icon/list-icon-appointment.png", "assets/icon/list-icon-appointment-sequence-member.png",
    "assets/icon/list-icon-bucket.png",      "assets/icon/list-icon-memo.png",
    "assets/icon/list-icon-default.png",     "assets/icon/alarm-bell.png",
};

class IconAsset : public ::testing::TestWithParam<const char*> {};

TEST_P(IconAsset, LoadsAsATransparentImage)
{
    const QImage icon(QStringLiteral(":/") + QString::fromUtf8(GetParam()));
    ASSERT_FALSE(icon.isNull()) << GetParam();
    EXPECT_GE(icon.width(), 48);
    EXPECT_EQ(icon.width(), icon.height());
    // Cards tint the icon's shape, so the shape must be carried by the alpha channel.
    ASSERT_TRUE(icon.hasAlphaChannel());
    // The top-left corner must be fully transparent; an opaque background would tint as a filled
    // square.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
}

INSTANTIATE_TEST_SUITE_P(Assets, IconAsset, ::testing::ValuesIn(iconPaths), caseName);

// --- title font ---------------------------------------------------------------------------------------------------

TEST(TitleFontAsset, RegistersAsItsFamilyWithItsLicenceBeside)
{
    // Each font is registered, checked and removed again, so the application font list ends as it
    // started; registration returns -1 when the file can't be used.
    for (const char* file : {"assets/fonts/Comfortaa-Regular.ttf", "assets/fonts/Comfortaa-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/") + QString::fromUtf8(file));
        ASSERT_NE(id, -1) << file;
        // Both weights must report exactly the family "Comfortaa", so bold and regular resolve as
        // one family.
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("Comfortaa")}) << file;
        QFontDatabase::removeApplicationFont(id);
    }
    EXPECT_TRUE(readResource(QStringLiteral("assets/fonts/OFL.txt")).contains("SIL OPEN FONT LICENSE"));
}

} // namespace
