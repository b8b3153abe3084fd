/* A minimal 32-bit Windows module with the sixteen entry points, built without any runtime,
   for the loader's tests. Each variant breaks one rule the loader must catch:
     IMPORTS_UNKNOWN  imports functions the loader does not provide;
     CDECL_SETPOWER   SetPower leaves its argument on the stack (C convention);
     REFUSE_ATTACH    the entry point refuses the attach;
     CRASH_IN_ELAPSE  Elapse writes through a null pointer;
     RESULT_NOT_IN_EAX  Elapse fills its record but does not hand its address back in EAX. */
#include <stdint.h>

#define EXPORT __declspec(dllexport)

typedef struct {
    int32_t brake, power, reverser, aux;
} HandleCommand;
typedef struct {
    int32_t fields[10];
} VehicleState;
typedef struct {
    int32_t fields[5];
} VehicleSpec;
typedef struct {
    int32_t fields[4];
} Beacon;

static int32_t power;

#ifdef IMPORTS_UNKNOWN
__declspec(dllimport) int __stdcall Beep(uint32_t frequency, uint32_t duration);
__declspec(dllimport) char* __cdecl _strrev(char* text);
#endif

EXPORT void __stdcall Load(void) {
#ifdef IMPORTS_UNKNOWN
    static char text[] = "ab";
    Beep(440, 1);
    _strrev(text);
#endif
}
EXPORT void __stdcall Dispose(void) {}
EXPORT int32_t __stdcall GetPluginVersion(void) { return 0x20000; }
EXPORT void __stdcall SetVehicleSpec(VehicleSpec spec) { (void)spec; }
EXPORT void __stdcall Initialize(int32_t mode) { (void)mode; }
#ifdef RESULT_NOT_IN_EAX
/* Elapse(result, state, panel, sound): stores nothing, returns 0 in EAX, removes 52 bytes. */
/* One assembler statement to a string, as written. */
/* clang-format off */
__asm__(".text\n.globl _Elapse@52\n_Elapse@52:\n\txorl %eax, %eax\n\tret $52\n"
        ".section .drectve\n.ascii \" -export:Elapse@52\"\n.text\n");
/* clang-format on */
#else
EXPORT HandleCommand __stdcall Elapse(VehicleState state, int32_t* panel, int32_t* sound) {
    HandleCommand command = {0, power, 0, 0};
#ifdef CRASH_IN_ELAPSE
    *(int32_t* volatile)0 = 1;
#endif
    (void)state;
    (void)panel;
    (void)sound;
    return command;
}
#endif
#ifdef CDECL_SETPOWER
EXPORT void __cdecl SetPower(int32_t notch) { power = notch; }
#else
EXPORT void __stdcall SetPower(int32_t notch) { power = notch; }
#endif
EXPORT void __stdcall SetBrake(int32_t notch) { (void)notch; }
EXPORT void __stdcall SetReverser(int32_t position) { (void)position; }
EXPORT void __stdcall KeyDown(int32_t key) { (void)key; }
EXPORT void __stdcall KeyUp(int32_t key) { (void)key; }
EXPORT void __stdcall HornBlow(int32_t horn) { (void)horn; }
EXPORT void __stdcall DoorOpen(void) {}
EXPORT void __stdcall DoorClose(void) {}
EXPORT void __stdcall SetSignal(int32_t signal) { (void)signal; }
EXPORT void __stdcall SetBeaconData(Beacon beacon) { (void)beacon; }

int __stdcall DllMain(void* instance, uint32_t reason, void* reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
#ifdef REFUSE_ATTACH
    return reason != 1;
#else
    return 1;
#endif
}
