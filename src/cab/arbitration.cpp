/*
 * Turns the driver's handles and the systems' brake demands into the commands returned to the
 * host. formCommands picks the first matching case: emergency, then P full service, then open
 * doors, then the handles as set. reverserAndAux reads the brake command that formCommands left,
 * so it must run after it.
 */
#include "cab/cab.h"
#include "cab/cab_state.h"
#include "core/basics.h"
#include "core/driver_controls.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane {

void formCommands() {
    const DriverControls& c = controls;
    // EB counts whatever ebEnabled holds; P's emergency needs pEnabled 1 or 2, while Ps and Sn
    // need exactly 1.
    const bool emergency = (ps.psBrake == 1 && basics.psEnabled == 1) || (sn.snState == 1 && basics.snEnabled == 1) ||
                           eb.ebState == 1 || (p.pBrake == 2 && (basics.pEnabled == 1 || basics.pEnabled == 2));
    if (emergency) {
        cab.brakeCommand = c.emergencyNotch;
        cab.powerCommand = 0;
    } else if (c.brakeNotch < c.emergencyNotch && p.pBrake == 1 && basics.pEnabled == 2) {
        cab.brakeCommand = c.brakeNotches;  // full service braking
        cab.powerCommand = 0;
    } else if (c.doorsClosed == 0 && cab.dirSetting == 1) {
        cab.brakeCommand = c.brakeNotch;  // doors open: power cut only
        cab.powerCommand = 0;
    } else {
        cab.brakeCommand = c.brakeNotch;
        cab.powerCommand = c.powerNotch;
    }
}

void reverserAndAux() {
    cab.reverserCommand = controls.reverser;
    // Aux becomes 2 even when the driver's own handle is at the emergency notch, not only for a
    // system's demand.
    cab.auxCommand = cab.brakeCommand == controls.emergencyNotch ? 2 : 0;
}

}  // namespace corvane
