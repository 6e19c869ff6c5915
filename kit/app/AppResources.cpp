#include "Application.h"
#include "Resources.h"

BResources*
BApplication::AppResources()
{
	return BResources::Application();
}
