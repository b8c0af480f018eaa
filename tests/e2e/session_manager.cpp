// A session manager for the session scenarios: it takes one client at a time and speaks to
// it when told to on standard input, one command a line:
//
//   save    a log-out's question: save yourself, global, shutting down, no interaction
//   die     the end of the session
//
// It writes what happens to standard output, one line each: its SESSION_MANAGER address at
// start, then "registered", "save-done 1" or "save-done 0", "closed". Only the local
// transports are handed out, and every local client is let in without a cookie.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

// The one connected client, null when none is; NewClient sets client, the accept loop sets
// clientIce, and both are cleared together when the connection closes.
static SmsConn client;
static IceConn clientIce;

// Flushes at once, so a test reading the pipe sees each line as it happens rather than when the
// buffer fills.
static void say(const char* what) {
    printf("%s\n", what);
    fflush(stdout);
}

// The id the client asks to resume is dropped and freed; every registration gets a fresh id, and
// returning 1 accepts it.
static Status RegisterClient(SmsConn c, SmPointer data, char* previous) {
    (void)data;
    free(previous);
    char* id = SmsGenerateClientID(c);
    SmsRegisterClientReply(c, id);
    free(id);
    say("registered");
    return 1;
}

// Any interaction request is granted at once, although the "save" command asks for no interaction.
static void InteractRequest(SmsConn c, SmPointer data, int dialogType) {
    (void)data;
    (void)dialogType;
    SmsInteract(c);
}

static void InteractDone(SmsConn c, SmPointer data, Bool cancel) {
    (void)c;
    (void)data;
    (void)cancel;
}

// A save the client starts on its own is ignored; only the saves that Command sends are answered.
static void SaveYourselfRequest(SmsConn c, SmPointer data, int saveType, Bool shutdown,
                                int interactStyle, Bool fast, Bool global) {
    (void)c;
    (void)data;
    (void)saveType;
    (void)shutdown;
    (void)interactStyle;
    (void)fast;
    (void)global;
}

// Phase 2 is granted at once, since there is no other client to wait for.
static void Phase2Request(SmsConn c, SmPointer data) {
    (void)data;
    SmsSaveYourselfPhase2(c);
}

static void SaveYourselfDone(SmsConn c, SmPointer data, Bool success) {
    (void)c;
    (void)data;
    say(success ? "save-done 1" : "save-done 0");
}

// The ICE connection is fetched before SmsCleanUp, which ends the SmsConn. Shutdown negotiation is
// turned off, so IceCloseConnection closes the connection without asking the client first.
static void CloseConnection(SmsConn c, SmPointer data, int count, char** reasons) {
    (void)data;
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(c);
    SmsCleanUp(c);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client = nullptr;
    clientIce = nullptr;
    say("closed");
}

// The properties are discarded: each one is freed, then the array that holds them.
static void SetProperties(SmsConn c, SmPointer data, int count, SmProp** props) {
    (void)c;
    (void)data;
    for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
    free(props);
}

static void DeleteProperties(SmsConn c, SmPointer data, int count, char** names) {
    (void)c;
    (void)data;
    for (int i = 0; i < count; ++i) free(names[i]);
    free(names);
}

// Every request for properties is answered with an empty list.
static void GetProperties(SmsConn c, SmPointer data) {
    (void)data;
    SmsReturnProperties(c, 0, nullptr);
}

// The callback struct is zeroed first, so every data pointer the manager passes back is null; the
// mask names each callback set here, and returning 1 accepts the client.
static Status NewClient(SmsConn c, SmPointer data, unsigned long* mask, SmsCallbacks* cb,
                        char** failure) {
    (void)data;
    (void)failure;
    client = c;
    memset(cb, 0, sizeof *cb);
    cb->register_client.callback = RegisterClient;
    cb->interact_request.callback = InteractRequest;
    cb->interact_done.callback = InteractDone;
    cb->save_yourself_request.callback = SaveYourselfRequest;
    cb->save_yourself_phase2_request.callback = Phase2Request;
    cb->save_yourself_done.callback = SaveYourselfDone;
    cb->close_connection.callback = CloseConnection;
    cb->set_properties.callback = SetProperties;
    cb->delete_properties.callback = DeleteProperties;
    cb->get_properties.callback = GetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

// Accepts every host, both for SmsInitialize and for each listener.
static Bool AnyHost(char* host) {
    (void)host;
    return True;
}

// Outgoing messages are sent by the flush at the end, which also runs after an unknown command.
static void Command(const char* line) {
    if (!client) {
        say("no client");
    } else if (strcmp(line, "save") == 0) {
        // Global save, shutdown true, no interaction, not fast.
        SmsSaveYourself(client, SmSaveGlobal, True, SmInteractStyleNone, False);
    } else if (strcmp(line, "die") == 0) {
        SmsDie(client);
    } else {
        say("unknown command");
    }
    if (clientIce) IceFlush(clientIce);
}

int main(void) {
    char error[256];
    if (!SmsInitialize(const_cast<char*>("plaqo-test"), const_cast<char*>("1.0"), NewClient,
                       nullptr, AnyHost, sizeof error, error)) {
        fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listens = nullptr;
    if (!IceListenForConnections(&count, &listens, sizeof error, error)) {
        fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // At most 8 local listeners go into the address; any more are left out of it.
    IceListenObj local[8];
    int locals = 0;
    for (int i = 0; i < count; ++i) {
        char* id = IceGetListenConnectionString(listens[i]);
        if ((strncmp(id, "local/", 6) == 0 || strncmp(id, "unix/", 5) == 0) && locals < 8)
            local[locals++] = listens[i];
        free(id);
        IceSetHostBasedAuthProc(listens[i], AnyHost);
    }
    // The ids are joined into the one SESSION_MANAGER value, which becomes the first output line.
    char* address = IceComposeNetworkIdList(locals, local);
    printf("%s\n", address);
    fflush(stdout);
    free(address);

    // Holds 63 characters and the terminator; from a 70-character line only the first 63 reach
    // Command.
    char line[64];
    size_t used = 0;
    for (;;) {
        // Slot 0 is stdin, slot 1 the client when there is one, and the listeners fill the rest; a
        // listener past the tenth slot is never polled.
        struct pollfd fds[10];
        int n = 0;
        fds[n++] = {STDIN_FILENO, POLLIN, 0};
        if (clientIce) fds[n++] = {IceConnectionNumber(clientIce), POLLIN, 0};
        const int firstListen = n;
        for (int i = 0; i < count && n < 10; ++i)
            fds[n++] = {IceGetListenConnectionNumber(listens[i]), POLLIN, 0};
        if (poll(fds, n, -1) < 0) continue;
        if (fds[0].revents) {
            char c;
            // One byte per read, so no input past a newline waits unseen outside poll. End of
            // input ends the manager with status 0.
            if (read(STDIN_FILENO, &c, 1) <= 0) return 0;
            if (c == '\n') {
                line[used] = 0;
                used = 0;
                Command(line);
            } else if (used + 1 < sizeof line) {
                line[used++] = c;
            }
        }
        if (clientIce && fds[1].revents) {
            // An I/O error means the client is gone without a close-connection message, so the
            // teardown of CloseConnection is done here.
            if (IceProcessMessages(clientIce, nullptr, nullptr) == IceProcessMessagesIOError) {
                if (client) SmsCleanUp(client);
                IceSetShutdownNegotiation(clientIce, False);
                IceCloseConnection(clientIce);
                client = nullptr;
                clientIce = nullptr;
                say("closed");
            }
        }
        for (int i = firstListen; i < n; ++i) {
            if (!fds[i].revents) continue;
            IceAcceptStatus status;
            // Subtracting firstListen turns the poll slot back into the listener's index.
            IceConn ice = IceAcceptConnection(listens[i - firstListen], &status);
            if (!ice) continue;
            // The connection is set up through its first messages.
            IceConnectStatus state;
            // The connection is processed here, blocking stdin and the other listeners, until its
            // setup succeeds or fails.
            while ((state = IceConnectionStatus(ice)) == IceConnectPending)
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) break;
            // An accepted connection becomes the client's; a refused or failed one is closed.
            if (state == IceConnectAccepted)
                clientIce = ice;
            else
                IceCloseConnection(ice);
        }
    }
}
