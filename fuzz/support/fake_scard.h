// A stand-in for pcsc-lite's SCard calls in the PC/SC fuzz targets: the
// functions defined here take the place of the library's (the program's
// own definitions come first when the linker resolves them), and every
// result code, card state, protocol, ATR and answer comes from the fuzz
// input. Like pcsc-lite, an answer never exceeds the buffer it is given.
// Include in exactly one file of a target.
#pragma once

#include <winscard.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace fakescard {

// The input the calls read from, set by the target for each run.
inline FuzzedDataProvider* input = nullptr;

constexpr SCARDCONTEXT kContext = 1;
constexpr SCARDHANDLE kCard = 2;

// Mostly success, else one of the failures the channel treats apart or any
// code at all.
inline LONG NextResult() {
  constexpr std::array<LONG, 6> kFailures = {
      static_cast<LONG>(SCARD_W_REMOVED_CARD),   static_cast<LONG>(SCARD_E_NO_SMARTCARD),
      static_cast<LONG>(SCARD_E_NOT_TRANSACTED), static_cast<LONG>(SCARD_F_UNKNOWN_ERROR),
      static_cast<LONG>(SCARD_E_NO_SERVICE),     static_cast<LONG>(SCARD_E_NO_READERS_AVAILABLE)};
  const uint8_t pick = input->ConsumeIntegral<uint8_t>();
  if (pick < 160) return SCARD_S_SUCCESS;
  if (pick < 160 + 6 * 15) return kFailures[(pick - 160) % kFailures.size()];
  return static_cast<LONG>(input->ConsumeIntegral<uint32_t>());
}

// Fills at most `capacity` bytes from the input; the count written.
inline DWORD FillAnswer(uint8_t* buffer, DWORD capacity) {
  const size_t wanted = input->ConsumeIntegralInRange<size_t>(0, std::min<size_t>(capacity, 1100));
  const auto bytes = input->ConsumeBytes<uint8_t>(wanted);
  if (buffer != nullptr) std::copy(bytes.begin(), bytes.end(), buffer);
  return static_cast<DWORD>(bytes.size());
}

// The reader list of the last length query: names, each ended by a zero,
// and a final zero.
inline std::string readerList;

}  // namespace fakescard

extern "C" {

LONG SCardEstablishContext(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT context) {
  *context = fakescard::kContext;
  return fakescard::NextResult();
}

LONG SCardReleaseContext(SCARDCONTEXT) { return SCARD_S_SUCCESS; }

LONG SCardListReaders(SCARDCONTEXT, LPCSTR, LPSTR readers, LPDWORD length) {
  const LONG result = fakescard::NextResult();
  if (readers == nullptr) {
    fakescard::readerList.clear();
    const size_t count = fakescard::input->ConsumeIntegralInRange<size_t>(0, 3);
    for (size_t i = 0; i < count; ++i) {
      const std::string name = fakescard::input->ConsumeRandomLengthString(64);
      fakescard::readerList += name.substr(0, name.find('\0')) + '\0';
    }
    fakescard::readerList += '\0';
    *length = static_cast<DWORD>(fakescard::readerList.size());
    return result;
  }
  if (*length < fakescard::readerList.size()) return static_cast<LONG>(SCARD_E_INSUFFICIENT_BUFFER);
  std::memcpy(readers, fakescard::readerList.data(), fakescard::readerList.size());
  *length = static_cast<DWORD>(fakescard::readerList.size());
  return result;
}

LONG SCardConnect(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE card, LPDWORD protocol) {
  *card = fakescard::kCard;
  *protocol = fakescard::input->ConsumeIntegral<uint8_t>() & 3;
  return fakescard::NextResult();
}

LONG SCardReconnect(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD protocol) {
  *protocol = fakescard::input->ConsumeIntegral<uint8_t>() & 3;
  return fakescard::NextResult();
}

LONG SCardDisconnect(SCARDHANDLE, DWORD) { return fakescard::NextResult(); }
LONG SCardBeginTransaction(SCARDHANDLE) { return fakescard::NextResult(); }
LONG SCardEndTransaction(SCARDHANDLE, DWORD) { return fakescard::NextResult(); }

LONG SCardStatus(SCARDHANDLE, LPSTR name, LPDWORD nameLength, LPDWORD state, LPDWORD protocol, LPBYTE atr,
                 LPDWORD atrLength) {
  if (name != nullptr && *nameLength > 0) {
    name[0] = '\0';
    *nameLength = 1;
  }
  *state = fakescard::input->ConsumeIntegral<uint32_t>();
  *protocol = fakescard::input->ConsumeIntegral<uint8_t>() & 3;
  *atrLength = fakescard::FillAnswer(atr, std::min<DWORD>(*atrLength, MAX_ATR_SIZE));
  return fakescard::NextResult();
}

LONG SCardControl(SCARDHANDLE, DWORD, LPCVOID, DWORD, LPVOID answer, DWORD capacity, LPDWORD returned) {
  *returned = fakescard::FillAnswer(static_cast<uint8_t*>(answer), capacity);
  return fakescard::NextResult();
}

LONG SCardTransmit(SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE, DWORD, SCARD_IO_REQUEST*, LPBYTE reply,
                   LPDWORD replyLength) {
  *replyLength = fakescard::FillAnswer(reply, *replyLength);
  return fakescard::NextResult();
}

}  // extern "C"
