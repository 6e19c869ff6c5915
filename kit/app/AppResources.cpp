/*
 * Passes on the pointer from BResources::Application unchanged.
 */
#include <app/Application.h>
#include <storage/Resources.h>

BResources*
BApplication::AppResources()
{
	return BResources::Application();
}
