// The mounted volumes. Only the boot volume is offered: the one holding
// the user's home folder.
#pragma once

#include <support/SupportDefs.h>

class BVolume;

class BVolumeRoster {
public:
	status_t GetBootVolume(BVolume* volume) const;
};
