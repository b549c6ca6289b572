#pragma once
// Permission to use the machine's capture devices (webcam, microphone). Scripts request modes; a
// request becomes an operation they can wait on while a dialog game object asks the user, and the
// user's answer completes it. Webcam and microphone are granted from the start of every run.
#include <cstdint>

class AsyncOperation;
class Component;

enum UserAuthorization : uint32_t
{
    kUserAuthorizationWebCam = 1u << 0,
    kUserAuthorizationMicrophone = 1u << 1, // the audio system records only while this is granted
    kUserAuthorizationGrantedAtStart = kUserAuthorizationWebCam | kUserAuthorizationMicrophone,
};

class UserAuthorizationManager
{
public:
    UserAuthorizationManager() {}
    ~UserAuthorizationManager();
    UserAuthorizationManager(const UserAuthorizationManager&) = delete;
    UserAuthorizationManager& operator=(const UserAuthorizationManager&) = delete;

    // A new operation owned by the caller (one reference). Already granted modes, or a request
    // while another is open (reported), give an operation that is done at once.
    AsyncOperation* RequestUserAuthorization(uint32_t modes);
    // True when every bit of modes is granted.
    bool HasUserAuthorization(uint32_t modes) const { return (m_AuthorizedModes & modes) == modes; }
    // The user's answer to the open request: grants its modes when granted, completes it either way.
    void ReplyToUserAuthorizationRequest(bool granted);
    // The modes of the open request (0 when none), for the dialog's text.
    uint32_t GetUserAuthorizationRequestMode() const { return m_RequestedModes; }
    uint32_t GetAuthorizedModes() const { return m_AuthorizedModes; }
    bool HasPendingRequest() const { return m_PendingRequest != nullptr; }

    // Once per GUI pass: shows the dialog while a request is open and removes it afterwards.
    // Returns the dialog's script component, which gets its GUI turn first, or null.
    Component* Update();
    // Back to the start of a run: the starting grants, no request.
    void Reset();

    int32_t GetDialogInstanceID() const { return m_DialogInstanceID; }

private:
    uint32_t m_AuthorizedModes = kUserAuthorizationGrantedAtStart;
    uint32_t m_RequestedModes = 0;
    AsyncOperation* m_PendingRequest = nullptr; // one reference held
    int32_t m_DialogInstanceID = 0;
};

UserAuthorizationManager& GetUserAuthorizationManager();
