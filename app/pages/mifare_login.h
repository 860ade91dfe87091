// The Mifare sector login shared by the pages that log in to a card:
// sector, optional key type and key, or "<CR>" for the key stored in the
// reader.
#pragma once

#include <QString>
#include <string>

class QLineEdit;

// The data of the "login" command.
std::string MifareLoginData(const QString& sector, const QString& keyType, const QString& key, bool binary);

// Pads a key field to 12 digits when it loses the focus; "<CR>" and keys of
// 8 characters stay as typed.
void PadLoginKey(QLineEdit& field);

// Pads a hexadecimal field on the left with "0" to `width` characters.
void PadFieldTo(QLineEdit& field, int width);
// The same, leaving an empty field empty.
void PadFieldUnlessEmpty(QLineEdit& field, int width);
