// Failure numbers and their descriptions.
#include "qv/error.h"

#include <cerrno>

namespace qv {

std::string DescribeError(int number) {
  switch (number) {
    case kErrInvalidCall: return "无效的过程调用或参数";
    case kErrOverflow: return "溢出";
    case kErrOutOfMemory: return "内存不足";
    case kErrSubscript: return "下标越界";
    case kErrTypeMismatch: return "类型不匹配";
    case kErrBadFileName: return "文件名或文件号错误";
    case kErrFileNotFound: return "文件未找到";
    case kErrFileAlreadyOpen: return "文件已打开";
    case kErrDeviceIO: return "设备 I/O 错误";
    case kErrDiskFull: return "磁盘已满";
    case kErrInputPastEnd: return "输入超出文件尾";
    case kErrPermissionDenied: return "拒绝的权限";
    case kErrPathFileAccess: return "路径/文件访问错误";
    case kErrPathNotFound: return "路径未找到";
    case kErrInvalidPropertyValue: return "无效的属性值";
    case kErrInvalidPicture: return "无效图片";
    case kErrObjectNotSet: return "对象变量未设置";
    case kErrWrongArgCount: return "错误的参数个数";
    case kErrCannotCreateObject: return "部件不能创建对象";
    case kErrNoSuchMethod: return "对象不支持该属性或方法";
    case kErrAutomation: return "自动化错误";
    default: return "应用程序定义的错误或对象定义的错误";
  }
}

void Raise(int number, const std::string& detail) {
  std::string text = DescribeError(number);
  if (!detail.empty()) text += "：" + detail;
  throw Failure(number, text);
}

int ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM: return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case EIO: return kErrDeviceIO;
    case ENAMETOOLONG: return kErrBadFileName;
    case ENOMEM: return kErrOutOfMemory;
    default: return kErrPathFileAccess;
  }
}

}  // namespace qv
