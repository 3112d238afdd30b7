/*
 * Only text with a leading byte-order mark goes through the decoder that keeps it as U+FEFF; all
 * other text uses fromUtf8.
 */
#include "utf8_text.h"

#include <QStringDecoder>

namespace engine {

QString utf8Text(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

} // namespace engine
