/*
 * Encodes RGBA pictures and optional float sound into an mp4 through FFmpeg. Open sets up the
 * video encoder and the output file; AddAudioStream may follow, but only before the first
 * AddFrame, because that writes the header and so fixes the streams. Each picture or full block of
 * sound goes to its encoder, and Drain at once moves the packets that are ready into the file,
 * interleaved by time. Finish must be called at the end: it flushes the encoders and writes the
 * trailer, while destroying the recorder only frees memory and closes the file.
 */
#include "render/video_recorder.h"

#include "render/yuv_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <vector>

namespace folio::render {

namespace {

std::string AvError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

} // namespace

// Holds the FFmpeg objects. Open fills it step by step and may give up in between, so the
// destructor has to cope with a half-built state.
struct VideoRecorder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* audioFrame = nullptr;
    std::vector<float> pendingAudio; // interleaved, less than one encoder frame
    int audioChannels = 0;
    // Samples per channel sent so far, which is also the next sound frame's timestamp.
    int64_t audioSamples = 0;
    std::string codec;
    int width = 0, height = 0;
    int64_t frames = 0;
    bool headerWritten = false;
    bool finished = false;

    ~State() {
        av_frame_free(&frame);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            // The file handle hangs off the format context but is not freed with it, so it is
            // closed first. The streams belong to the context and go with it.
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    bool Drain(AVCodecContext* codecContext, AVStream* stream, std::string& error) {
        for (;;) {
            int r = avcodec_receive_packet(codecContext, packet);
            // Neither is a fault: EAGAIN means the encoder wants more input, EOF that it is empty
            // after a flush.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                error = AvError("encoding", r);
                return false;
            }
            // The muxer may change a stream's time base when the header is written. Picture 2 at
            // 1/30 becomes 1024 if the stream counts in 1/15360.
            av_packet_rescale_ts(packet, codecContext->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, so the same packet serves both
            // streams.
            r = av_interleaved_write_frame(format, packet);
            if (r < 0) {
                error = AvError("writing the video", r);
                return false;
            }
        }
    }

    // Runs on first use rather than in Open, which leaves room for AddAudioStream in between.
    bool WriteHeader(std::string& error) {
        if (headerWritten)
            return true;
        int r = avformat_write_header(format, nullptr);
        if (r < 0) {
            error = AvError("writing the video header", r);
            return false;
        }
        headerWritten = true;
        return true;
    }

    // Needs one full encoder frame in samples: frame_size times the channel count, interleaved.
    // With two channels, sample 3 of the second one is read from index 7.
    bool EncodeAudio(const float* samples, std::string& error) {
        int n = audio->frame_size;
        // The encoder may still hold the last buffer; in that case this gives the frame a fresh
        // one.
        if (av_frame_make_writable(audioFrame) < 0) {
            error = "audio frame not writable";
            return false;
        }
        // AAC takes planar floats.
        for (int c = 0; c < audioChannels; ++c) {
            auto* plane = reinterpret_cast<float*>(audioFrame->data[c]);
            for (int i = 0; i < n; ++i)
                plane[i] = samples[size_t(i) * size_t(audioChannels) + size_t(c)];
        }
        audioFrame->pts = audioSamples;
        audioSamples += n;
        int r = avcodec_send_frame(audio, audioFrame);
        if (r < 0) {
            error = AvError("encoding sound", r);
            return false;
        }
        return Drain(audio, audioStream, error);
    }
};

VideoRecorder::VideoRecorder(std::unique_ptr<State> s) : state(std::move(s)) {}
VideoRecorder::~VideoRecorder() = default;

const std::string& VideoRecorder::Codec() const {
    return state->codec;
}
int64_t VideoRecorder::FrameCount() const {
    return state->frames;
}

std::unique_ptr<VideoRecorder> VideoRecorder::Open(const std::string& file, int width, int height,
                                                   double fps, std::string& error) {
    // 4:2:0 chroma has half the width and height: 640x480 carries 320x240 chroma planes, and an
    // odd side would not halve.
    if (width % 2 || height % 2 || width <= 0 || height <= 0) {
        error = "a recorded picture needs even sides, got " + std::to_string(width) + "x" +
                std::to_string(height);
        return nullptr;
    }
    av_log_set_level(AV_LOG_ERROR); // the encoder's statistics are not the run's output
    auto s = std::make_unique<State>();
    s->width = width;
    s->height = height;
    int r = avformat_alloc_output_context2(&s->format, nullptr, "mp4", file.c_str());
    if (r < 0 || !s->format) {
        error = AvError("preparing the mp4", r);
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) {
        error = "FFmpeg has no H.264 or MPEG-4 encoder";
        return nullptr;
    }
    s->codec = codec->name;
    s->videoStream = avformat_new_stream(s->format, nullptr);
    s->video = avcodec_alloc_context3(codec);
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->videoStream || !s->video || !s->frame || !s->packet) {
        error = "out of memory";
        return nullptr;
    }
    // Turns the rate into a fraction: 29.97 becomes 2997/100. The time base is its inverse, so
    // timestamps can simply count pictures.
    AVRational rate = av_d2q(fps, 100000);
    s->video->width = width;
    s->video->height = height;
    s->video->pix_fmt = AV_PIX_FMT_YUV420P;
    // What the conversion writes, primaries and transfer too: players then show the screenshots'
    // colours.
    s->video->colorspace = AVCOL_SPC_BT709;
    s->video->color_primaries = AVCOL_PRI_BT709;
    s->video->color_trc = AVCOL_TRC_BT709;
    s->video->color_range = AVCOL_RANGE_MPEG;
    s->video->time_base = av_inv_q(rate);
    s->video->framerate = rate;
    s->video->gop_size = 30;
    s->video->thread_count = 0; // as many as the machine has; x264 stays deterministic
    if (s->codec == "libx264") {
        av_opt_set(s->video->priv_data, "preset", "veryfast", 0);
        av_opt_set(s->video->priv_data, "crf", "20", 0);
    } else {
        // Four bits per pixel for each second: 640x480 gives 1228800 bits per second. The cast
        // widens the product before it can overflow.
        s->video->bit_rate = int64_t(width) * height * 4;
    }
    // mp4 keeps the codec's setup data in its header, not in the packets, and the encoder must
    // know this before it is opened.
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER)
        s->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(s->video, codec, nullptr);
    if (r < 0) {
        error = AvError("opening the video encoder", r);
        return nullptr;
    }
    // Only after opening does the context hold the setup data that the header needs.
    avcodec_parameters_from_context(s->videoStream->codecpar, s->video);
    s->videoStream->time_base = s->video->time_base;
    s->videoStream->avg_frame_rate = rate;
    s->frame->format = AV_PIX_FMT_YUV420P;
    s->frame->width = width;
    s->frame->height = height;
    if (av_frame_get_buffer(s->frame, 0) < 0) {
        error = "out of memory";
        return nullptr;
    }
    // Comes last, so a failure above leaves an existing file of that name untouched.
    r = avio_open(&s->format->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        error = AvError(("cannot write " + file).c_str(), r);
        return nullptr;
    }
    return std::unique_ptr<VideoRecorder>(new VideoRecorder(std::move(s)));
}

bool VideoRecorder::AddAudioStream(int sampleRate, int channels, std::string& error) {
    State& s = *state;
    if (s.headerWritten || s.audio) {
        error = "the audio stream must come before the first frame";
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        error = "FFmpeg has no AAC encoder";
        return false;
    }
    s.audioStream = avformat_new_stream(s.format, nullptr);
    s.audio = avcodec_alloc_context3(codec);
    s.audioFrame = av_frame_alloc();
    if (!s.audioStream || !s.audio || !s.audioFrame) {
        error = "out of memory";
        return false;
    }
    s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.audio->sample_rate = sampleRate;
    av_channel_layout_default(&s.audio->ch_layout, channels);
    s.audio->bit_rate = 128000;
    s.audio->time_base = {1, sampleRate};
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(s.audio, codec, nullptr);
    if (r < 0) {
        error = AvError("opening the audio encoder", r);
        return false;
    }
    avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
    s.audioStream->time_base = s.audio->time_base;
    s.audioChannels = channels;
    s.audioFrame->format = AV_SAMPLE_FMT_FLTP;
    s.audioFrame->nb_samples = s.audio->frame_size;
    s.audioFrame->sample_rate = sampleRate;
    av_channel_layout_copy(&s.audioFrame->ch_layout, &s.audio->ch_layout);
    if (av_frame_get_buffer(s.audioFrame, 0) < 0) {
        error = "out of memory";
        return false;
    }
    return true;
}

bool VideoRecorder::AddAudio(const float* interleaved, size_t frames, std::string& error) {
    State& s = *state;
    if (!s.audio) {
        error = "no audio stream";
        return false;
    }
    if (!s.WriteHeader(error))
        return false;
    s.pendingAudio.insert(s.pendingAudio.end(), interleaved,
                          interleaved + frames * size_t(s.audioChannels));
    // With 1024 samples per frame and two channels a chunk is 2048 floats. Adding 1500 frames to
    // an empty buffer brings 3000, so one chunk is encoded and 952 floats wait for the next call.
    size_t chunk = size_t(s.audio->frame_size) * size_t(s.audioChannels);
    size_t used = 0;
    while (s.pendingAudio.size() - used >= chunk) {
        if (!s.EncodeAudio(s.pendingAudio.data() + used, error))
            return false;
        used += chunk;
    }
    s.pendingAudio.erase(s.pendingAudio.begin(), s.pendingAudio.begin() + long(used));
    return true;
}

bool VideoRecorder::AddFrame(const uint8_t* rgba, std::string& error) {
    State& s = *state;
    if (!s.WriteHeader(error))
        return false;
    if (av_frame_make_writable(s.frame) < 0) {
        error = "video frame not writable";
        return false;
    }
    AVFrame& f = *s.frame;
    RgbaToYuv420(rgba, s.width, s.height,
                 {f.data[0], f.data[1], f.data[2], f.linesize[0], f.linesize[1], f.linesize[2]});
    s.frame->pts = s.frames++;
    int r = avcodec_send_frame(s.video, s.frame);
    if (r < 0) {
        error = AvError("encoding", r);
        return false;
    }
    return s.Drain(s.video, s.videoStream, error);
}

bool VideoRecorder::Finish(std::string& error) {
    State& s = *state;
    if (s.finished)
        return true;
    s.finished = true;
    if (!s.WriteHeader(error))
        return false;
    if (s.audio) {
        if (!s.pendingAudio.empty()) {
            // EncodeAudio reads a full frame, so the rest is filled with silence: 952 waiting
            // floats grow to 2048.
            s.pendingAudio.resize(size_t(s.audio->frame_size) * size_t(s.audioChannels), 0.0f);
            if (!s.EncodeAudio(s.pendingAudio.data(), error))
                return false;
        }
        // A null frame tells the encoder that no more input comes, so the next Drain receives the
        // packets it held back.
        avcodec_send_frame(s.audio, nullptr);
        if (!s.Drain(s.audio, s.audioStream, error))
            return false;
    }
    avcodec_send_frame(s.video, nullptr);
    if (!s.Drain(s.video, s.videoStream, error))
        return false;
    // Must follow both drains, since it completes the mp4's index of the packets written.
    int r = av_write_trailer(s.format);
    if (r < 0) {
        error = AvError("finishing the video", r);
        return false;
    }
    return true;
}

} // namespace folio::render
