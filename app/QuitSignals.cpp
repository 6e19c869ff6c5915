/*
 * Waits for the three quit signals on a thread of its own and turns each into a message, or into
 * the default end while no target is set. The constructor blocks the signals before it opens the
 * signalfd, and the thread starts last, when both descriptors are valid. _Watch hands what it
 * reads to _Deliver, which shares the target with SetTarget under fLock. The destructor wakes the
 * thread through the eventfd and joins it.
 */
#include "app/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <app/Message.h>

namespace {

sigset_t
QuitSet()
{
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, SIGTERM);
	sigaddset(&set, SIGINT);
	sigaddset(&set, SIGHUP);
	return set;
}

// Ends the process as the signal would have without us.
void
EndByDefault(int signal)
{
	// The signal is blocked in this thread, so restoring the default action is not enough: it must
	// be unblocked here too, or raise would leave it pending.
	std::signal(signal, SIG_DFL);
	sigset_t only;
	sigemptyset(&only);
	sigaddset(&only, signal);
	pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
	raise(signal);
}

} // namespace

QuitSignals::QuitSignals()
{
	sigset_t set = QuitSet();
	pthread_sigmask(SIG_BLOCK, &set, nullptr);
	fSignals.Reset(signalfd(-1, &set, SFD_CLOEXEC));
	fStop.Reset(eventfd(0, EFD_CLOEXEC));
	if (!fSignals.IsValid() || !fStop.IsValid()) {
		// Without a way to read them, the signals must keep their usual
		// effect rather than be lost.
		std::printf("signals: %s; SIGTERM ends the program at once\n", strerror(errno));
		pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
		return;
	}
	fThread = std::thread(&QuitSignals::_Watch, this);
}

QuitSignals::~QuitSignals()
{
	if (!fThread.joinable())
		return;
	uint64 one = 1;
	if (write(fStop.Get(), &one, sizeof(one)) != ssize_t(sizeof(one)))
		std::printf("signals: the watching thread could not be stopped\n");
	fThread.join();
}

void
QuitSignals::SetTarget(const BMessenger& target, uint32 what)
{
	std::lock_guard<std::mutex> lock(fLock);
	fTarget = target;
	fWhat = what;
	fHasTarget = true;
}

void
QuitSignals::_Watch()
{
	pollfd waits[2] = { { fSignals.Get(), POLLIN, 0 }, { fStop.Get(), POLLIN, 0 } };
	for (;;) {
		if (poll(waits, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		// Checked first, so a stop wins over a signal that arrived at the same time.
		if (waits[1].revents != 0)
			return;
		signalfd_siginfo info;
		if (read(fSignals.Get(), &info, sizeof(info)) == ssize_t(sizeof(info)))
			_Deliver(int(info.ssi_signo));
	}
}

void
QuitSignals::_Deliver(int signal)
{
	std::unique_lock<std::mutex> lock(fLock);
	if (!fHasTarget) {
		lock.unlock();
		EndByDefault(signal);
		return;
	}
	BMessage message(fWhat);
	message.AddInt32("signal", signal);
	fTarget.SendMessage(&message);
}
