#pragma once

#include <QString>

// A settings file that holds a secret (the connection password, the seller's QR seed key) is
// refused while its group or others may read it. The refusal, naming the file and what it
// holds, e.g. ("連線設定檔", "密碼"); empty when only its owner can read it.
QString exposedSecretRefusal(const QString &path, const QString &fileWords,
                             const QString &secretWords);
