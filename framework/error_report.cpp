// The one place where the framework tells the user that something failed.

#include "framework/render_app.h"
#include "framework/text_cut.h"

// Set by the first fatal report and not cleared in this file; from then on ReportError hands codes
// back without opening a box. It sits outside the unnamed namespace, so other source files can
// declare and read it.
bool fatalShown = false;

namespace {

struct ErrorMessage {
  HRESULT code;
  const char* text;
};

// Every code with a message of its own; any other code gets kGenericMessage.
constexpr ErrorMessage kErrorMessages[] = {
    {AppError::Direct3DUnavailable,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
     "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
     "match\nthe installed DirectX DLLs."},
    {AppError::NoUsableDevice, "Could not find any compatible Direct3D\ndevices."},
    {AppError::DesktopFormatUnsupported,
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
     "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
    {AppError::NoAcceleratedDevice, "No hardware-accelerated Direct3D devices\nwere found."},
    {AppError::AcceleratorLacksFeatures,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
    {AppError::AcceleratorCannotWindow,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to "
     "see a\nlist of available devices and modes."},
    {AppError::AcceleratorCannotWindowDesktop,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
     "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes."},
    {AppError::AcceleratorLacksFeaturesDesktop,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
     "the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available "
     "devices and modes."},
    {AppError::ObjectsStillReferenced,
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."},
    {AppError::MediaMissing, "Could not load required media."},
    {AppError::DeviceResetFailed, "Could not reset the Direct3D device."},
    {AppError::ReferenceDeviceIsNull,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer only "
     "has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
     "full\nreference device.\n"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "Could not load required media."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

constexpr char kGenericMessage[] = "Generic application error. Enable\ndebug output for detailed information.";
constexpr char kFatalSentence[] = "\n\nThis sample will now exit.";
constexpr char kReferenceSentence[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D "
    "feature set, but runs very slowly.";

}  // namespace

// Searches the table in order, so the first entry would win if a code were listed twice. The
// returned text has static storage: it stays valid for the whole run and the caller must not free
// it.
const char* ErrorMessageFor(HRESULT code) {
  for (const ErrorMessage& entry : kErrorMessages)
    if (entry.code == code) return entry.text;
  return kGenericMessage;
}

// Returns the code it was given, so that a caller can report and return in one statement. The call
// blocks until the user dismisses the box, and after a fatal report the window has already been
// sent WM_CLOSE, so callers check ProgramClosed() before they touch the device or the Direct3D
// object again.
HRESULT RenderApp::ReportError(HRESULT code, ErrorKind kind) {
  if (fatalShown) return code;

  // Must start as an empty string because the message and the closing sentence are both appended
  // to it.
  char strMsg[512];
  strMsg[0] = '\0';
  AppendCut(strMsg, sizeof(strMsg), ErrorMessageFor(code));

  if (kind == ErrorKind::Fatal) {
    // Set before the box opens: whatever is reported while it is shown, or
    // by the close path it triggers, stays silent.
    fatalShown = true;
    AppendCut(strMsg, sizeof(strMsg), kFatalSentence);
    MessageBoxA(nullptr, strMsg, windowTitle, MB_ICONERROR | MB_OK);
    // SendMessage returns only after the window procedure has handled WM_CLOSE, so the close path
    // runs inside this call. A failure before the window exists has nothing to close, and the
    // caller learns of it from the returned code alone.
    if (mainWindow != nullptr) SendMessageA(mainWindow, WM_CLOSE, 0, 0);
  } else {
    // The sentence follows the cause of the failure: a fall-back after E_OUTOFMEMORY reads "Not
    // enough memory." and then announces the reference rasterizer.
    if (kind == ErrorKind::ReferenceFallback)
      AppendCut(strMsg, sizeof(strMsg), kReferenceSentence);
    // The box has no owner, so the main window stays enabled and the user can close it while the
    // box is up. OpenDevice checks ProgramClosed() after its notices for this reason.
    MessageBoxA(nullptr, strMsg, windowTitle, MB_ICONWARNING | MB_OK);
  }
  return code;
}
