// The reader library's function interface.
//
// Free functions over two opaque handles: a channel (one opened serial port,
// from ReaderOpenPort) and a reader (the firmware-family model bound to a
// channel, from ReaderIdentify). Every function accepts an empty handle and
// then does nothing and returns an empty or zero result. Nothing throws.
//
// Buffers are owned by the caller. Texts are zero-terminated 8-bit texts.
// In the ASCII protocol command data and replies are text; in the binary
// protocol they are bytes with an explicit length.
#pragma once

#include <cstdint>

class CCommClass;
class CReaderClass;

// Minimum sizes of the caller's buffers.
inline constexpr int kReaderReplySize = 1025;      // reply buffers of every exchange function
inline constexpr int kReaderVersionSize = 100;     // ReaderGetVersion
inline constexpr int kReaderDeviceIdSize = 20;     // ReaderGetDeviceId
inline constexpr int kReaderTraceSize = 2048;      // ReaderGetTrace
inline constexpr int kReaderStationListSize = 2;   // ReaderScanStations
inline constexpr int kReaderLibraryVersionSize = 6;
// Largest command name and data that one command can carry. Longer input is
// refused: nothing is sent and the send reports 0 bytes written.
inline constexpr int kReaderMaxCommandLength = 1031;
inline constexpr int kReaderMaxDataLength = 1032;

// Receive modes of a channel.
inline constexpr uint8_t kReceiveExchange = 0;    // wait for one complete reply
inline constexpr uint8_t kReceiveRaw = 1;         // return at once with what is waiting, unframed
inline constexpr uint8_t kReceiveBackground = 2;  // return at once; assemble replies across calls

// Protocols.
inline constexpr uint8_t kProtocolAscii = 0;
inline constexpr uint8_t kProtocolBinary = 1;

// Flags of ReaderOpenPort. Both detection bits clear: no detection, the
// settings give baud rate and protocol.
inline constexpr uint8_t kOpenDetectWithScan = 0x01;      // binary probe with the station scan "g"
inline constexpr uint8_t kOpenDetectWithPortRead = 0x02;  // probe with "pr", accept 00h/01h
inline constexpr uint8_t kOpenFirstFourRates = 0x04;      // probe only the first four rates

// Station address that every reader on the line answers.
inline constexpr uint8_t kBroadcastStation = 0xFF;

struct ReaderPortSettings {
  int32_t baudRate = 9600;
  uint8_t protocol = kProtocolAscii;
};

// --- Library, ports, opening and identification -----------------------------

// Writes "4.0.0" into text (at least kReaderLibraryVersionSize bytes).
char* ReaderLibraryVersion(char* text);

// Lists the serial ports as zero-terminated names ended by an empty name.
// Result: 0 ok, 1 the system's port list is not available, 2 buffer too small
// (the names that fitted are listed).
int ReaderListPorts(char* buffer, int size);

// Opens a port: a "comN" alias (any letter case) or an absolute "/dev/" path.
// Anything else is refused without touching the system.
CCommClass* ReaderOpenPort(const char* portName, uint8_t flags, const ReaderPortSettings* settings);
void ReaderClosePort(CCommClass* channel);

// Why the last ReaderOpenPort gave no channel: 0 when the port opened but no
// reader answered the detection probes; otherwise an errno value (EINVAL for
// a name that is not a port name, ENOTTY for a device that is not a
// terminal, ENOENT, EACCES, EBUSY, ...).
int ReaderLastOpenError();

// errno of the last failed read or write on the channel's port (EIO when the
// device went away); 0 while the port works or without channel.
int ReaderPortError(CCommClass* channel);

// Called before every probe of ReaderOpenPort's detection with the rate and
// protocol about to be tried, so that a user interface can show progress.
// Library-wide; a null observer switches it off.
using ReaderProbeObserver = void (*)(void* context, int32_t baudRate, uint8_t protocol);
void ReaderSetProbeObserver(ReaderProbeObserver observer, void* context);

// Asks the stations on the line for their station ID. The list receives
// zero-terminated station IDs (at most one entry).
uint8_t* ReaderScanStations(CCommClass* channel, uint8_t* list);

// Asks the reader for its firmware version and creates the matching model.
CReaderClass* ReaderIdentify(CCommClass* channel, uint8_t station, uint16_t modelHint);
void ReaderRelease(CReaderClass* reader);

char* ReaderGetVersion(CReaderClass* reader, char* text);
// The model's class name, such as "CReaderPolyvant10"; "" without reader.
const char* ReaderModelName(CReaderClass* reader);
char* ReaderGetDeviceId(CReaderClass* reader, char* text);

// --- Commands ---------------------------------------------------------------

// Sends "reset" without collecting a reply.
void ReaderReset(CReaderClass* reader);

// Sends a named (or raw) command without waiting. In the ASCII protocol the
// data are zero-terminated text (length is ignored); in the binary protocol
// `length` bytes. Result: bytes written, 0 without reader or when refused.
int ReaderSendCommand(CReaderClass* reader, const char* command, const void* data, int32_t length);

// Sends a command and waits for its reply in exchange mode.
void ReaderExecute(CReaderClass* reader, const char* command, const void* data, int32_t length,
                   uint8_t* reply, int32_t* replyLength);
void ReaderExecuteTimeout(CReaderClass* reader, const char* command, const void* data, int32_t length,
                          uint8_t* reply, int32_t* replyLength, int32_t timeoutMs);

// Counted form: binary data and reply carry their length in the first byte;
// ASCII data and reply are text. Result: the reply. A binary reply of more
// than 255 data bytes cannot be counted in one byte and is refused: the
// result is null and the reply's first byte 0. ReaderExecute delivers such
// replies whole with their length.
uint8_t* ReaderExchange(CReaderClass* reader, const char* command, const uint8_t* data, uint8_t* reply);
uint8_t* ReaderExchangeTimeout(CReaderClass* reader, const char* command, const uint8_t* data,
                               uint8_t* reply, int32_t timeoutMs);

// Collects a reply in whatever receive mode the channel is in.
uint8_t* ReaderReadResponse(CReaderClass* reader, uint8_t* reply, int32_t* replyLength);
uint8_t* ReaderReadResponseTimeout(CReaderClass* reader, uint8_t* reply, int32_t* replyLength,
                                   int32_t timeoutMs);

void ReaderSetBroadcast(CReaderClass* reader, uint8_t flag);

// True when the name is a catalogue command that the reader's family offers.
bool ReaderSupportsCommand(CReaderClass* reader, const char* command);

// --- Connection settings ----------------------------------------------------

void ReaderSetProtocol(CCommClass* channel, uint8_t protocol);
uint8_t ReaderGetProtocol(CCommClass* channel);
void ReaderSetBaudRate(CCommClass* channel, int32_t baudRate);
int32_t ReaderGetBaudRate(CCommClass* channel);
// Without a channel these act on the default for channels opened later.
void ReaderSetTimeout(CCommClass* channel, int32_t timeoutMs);
int32_t ReaderGetTimeout(CCommClass* channel);
void ReaderSetReceiveMode(CCommClass* channel, uint8_t mode);
uint8_t ReaderGetReceiveMode(CCommClass* channel);
void ReaderPurge(CCommClass* channel);

void ReaderResync(CReaderClass* reader);
void ReaderSetTrace(CReaderClass* reader, uint8_t on);
// Takes the collected trace text (kReaderTraceSize bytes) and empties it.
char* ReaderGetTrace(CReaderClass* reader, char* text);
void ReaderArmTiming(CReaderClass* reader);
// Response time minus transmission time of the last measured exchange, in ms.
float ReaderResponseTime(CReaderClass* reader);
// Last status byte (255 = none), then resets it to 255.
uint8_t ReaderGetStatusByte(CReaderClass* reader);
// 0 ASCII protocol, 1 binary without status byte, 2 binary with status byte.
uint8_t ReaderGetFrameKind(CReaderClass* reader);

// --- DESFire and SAM --------------------------------------------------------

// Runs DESFire/SAM command `command` (0-67). Input and output follow the
// counted convention of ReaderExchange. The output buffer holds at least
// kReaderReplySize bytes.
uint8_t* ReaderDesfireCommand(CReaderClass* reader, uint8_t command, const uint8_t* input, uint8_t* output);

// --- Firmware update --------------------------------------------------------

// Result codes of ReaderFirmwareSendBlock.
inline constexpr uint8_t kFirmwareFrameWritten = 255;
inline constexpr uint8_t kFirmwareComplete = 0;
inline constexpr uint8_t kFirmwareEndOfData = 1;
inline constexpr uint8_t kFirmwareUpdateError = 2;
inline constexpr uint8_t kFirmwareFrameError = 3;
inline constexpr uint8_t kFirmwareTypeMismatch = 4;
inline constexpr uint8_t kFirmwareNoResponse = 5;
inline constexpr uint8_t kFirmwareNoBootloader = 6;
inline constexpr uint8_t kFirmwareInvalidReader = 7;
inline constexpr uint8_t kFirmwareUnknownError = 8;

// Flags of ReaderFirmwareBegin.
inline constexpr uint8_t kFirmwareWriteEeprom = 0x01;
inline constexpr uint8_t kFirmwareWriteProgram = 0x02;

// Checks the image against the key (16 bytes) and prepares the transfer.
// Result: number of frames, -1 without reader, 0 for an image below 16 bytes,
// -2 when the check value does not match. The image stays owned by the
// caller and must live until the transfer ends.
int32_t ReaderFirmwareBegin(CReaderClass* reader, const uint8_t* image, int32_t size, const uint8_t* key,
                            uint8_t flags);
void ReaderFirmwareRestart();
uint8_t ReaderFirmwareSendBlock(CReaderClass* reader);

// The 16-byte key of a firmware password: its first 16 characters, filled up
// with zero bytes.
void ReaderFirmwareKeyFromPassword(const char* password, uint8_t* key);

// --- DES service ------------------------------------------------------------

// Flags of the DES service.
inline constexpr uint8_t kDesCodebook = 0x01;   // ECB: no chaining
inline constexpr uint8_t kDesDecrypt = 0x02;    // ReaderDesEncrypt decrypts instead
inline constexpr uint8_t kDesTriple = 0x04;     // two-key triple DES, 16-byte key
inline constexpr uint8_t kDesIvFromOutput = 0x08;  // IV = first 8 bytes of the output buffer

// Data and output may be the same buffer. A trailing partial block is left
// untouched.
uint8_t* ReaderDesEncrypt(uint8_t flags, const uint8_t* key, const uint8_t* data, int32_t length, uint8_t* output);
uint8_t* ReaderDesDecrypt(uint8_t flags, const uint8_t* key, const uint8_t* data, int32_t length, uint8_t* output);
