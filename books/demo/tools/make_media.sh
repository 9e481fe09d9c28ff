#!/usr/bin/env bash
# Speaks the demo's Russian narration (espeak-ng) and makes its three short films (FFmpeg's own
# sources and filters). Run it by hand after changing a text or a film; the files are committed,
# so building or running the book never needs espeak-ng or the ffmpeg command:
#   bash books/demo/tools/make_media.sh books/demo
set -euo pipefail
book=${1:?usage: make_media.sh BOOK_DIR}
audio=$book/content-src/MainScene/audio
video=$book/content-src/MainScene/video
mkdir -p "$audio" "$video"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# A narration is padded (never cut) to the length the page's timing was written for, and raised
# by GAIN dB under a limiter to -3 dBFS: about -16 LUFS in the finished film, as a film's dialogue.
narrate() {
    local out=$1 seconds=$2 gain=$3 text=$4 spoken
    spoken=$(mktemp --suffix=.wav)
    espeak-ng -v ru -s 160 -w "$spoken" "$text"
    ff -i "$spoken" -af "apad=whole_dur=$seconds,volume=${gain}dB,alimiter=limit=0.7:level=false" \
        -ar 22050 -ac 1 -c:a pcm_s16le -bitexact "$out"
    rm -f "$spoken"
}
narrate "$audio/narration_keeper.wav" 3.5 3.2 "Смотритель каждый вечер зажигал огонь маяка."
narrate "$audio/narration_ship.wav" 3.0 3.9 "Корабль вернулся домой после шторма."

encode=(-c:v libx264 -preset veryslow -crf 26 -pix_fmt yuv420p -g 25 -bf 0
        -map_metadata -1 -fflags +bitexact -flags:v +bitexact)

# The storm at sea: rolling waves under flashes of lightning, with its surf.
ff -f lavfi -i "nullsrc=s=320x180:d=6:r=25,geq=\
r='clip(25+18*sin(X/17+T*3+sin(Y/9))+Y/5+140*gt(mod(T\,2.3)\,2.12),0,255)':\
g='clip(45+25*sin(X/23-T*2)+Y/4+140*gt(mod(T\,2.3)\,2.12),0,255)':\
b='clip(80+50*sin((X+Y)/29+T*2.5)+Y/3+120*gt(mod(T\,2.3)\,2.12),0,255)'" \
    -f lavfi -i "anoisesrc=d=6:c=brown:a=0.4:r=44100:seed=9,lowpass=f=700,volume='0.6+0.4*sin(t*2)':eval=frame" \
    "${encode[@]}" -c:a aac -b:a 64k -ac 1 -shortest "$video/storm.mp4"

# The ghost ship sails across a pure green screen: the keyed player makes the green transparent.
ff -f lavfi -i "color=c=0x00ff00:s=320x180:d=4:r=25" \
    -f lavfi -i "color=c=0x00ff00:s=150x110:d=4:r=25,\
drawbox=x=10:y=80:w=130:h=22:color=0xd8dde4:t=fill,drawbox=x=25:y=100:w=100:h=8:color=0xb0b8c4:t=fill,\
drawbox=x=72:y=8:w=6:h=74:color=0xa8b0bc:t=fill,drawbox=x=30:y=18:w=38:h=56:color=0xf2f5f8:t=fill,\
drawbox=x=82:y=24:w=36:h=50:color=0xf2f5f8:t=fill,drawbox=x=78:y=8:w=22:h=10:color=0xc03028:t=fill" \
    -filter_complex "[0][1]overlay=x='-150+t*95':y=40+6*sin(t*3)" \
    "${encode[@]}" "$video/ghost_ship.mp4"

# The lighthouse film: a striped tower on its rock at night, its beam sweeping the sky and the sea
# rolling below.
beam="pow(max(0\\,cos(atan2(Y-50\\,X-160)+1.5708-1.3*sin(T*1.4)))\\,14)*lt(Y\\,118)"
tower="between(X\\,152\\,168)*between(Y\\,54\\,128)*(1-lt(mod(Y-54\\,24)\\,12)*0.8)"
ff -f lavfi -i "nullsrc=s=320x180:d=5:r=25,geq=\
r='clip(12+Y/10+230*$beam+210*between(X\\,152\\,168)*between(Y\\,54\\,128)+gt(Y\\,118)*(8*sin(X/9+T*4)),0,255)':\
g='clip(18+Y/8+220*$beam+210*$tower+gt(Y\\,118)*(20+10*sin(X/9+T*4)),0,255)':\
b='clip(45+Y/4+150*$beam+210*$tower+gt(Y\\,118)*(40+20*sin(X/9+T*4)),0,255)'" \
    -f lavfi -i "sine=f=220:d=5:r=44100,volume=0.2" \
    "${encode[@]}" -c:a aac -b:a 64k -ac 1 -shortest "$video/lighthouse_film.mp4"

ls -l "$audio"/narration_*.wav "$video"
