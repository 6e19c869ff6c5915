#include <cstdio>

int
main(int argc, char** argv)
{
	std::printf("people-zem: no display back end yet\n");
	return 0;
}
